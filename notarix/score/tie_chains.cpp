// Score stage: links each tied note line to the start and length of its tie chain.
#include "score/base_track.h"

int CKBaseTrack::LinkTies() {
    using L = CKScoreNoteLine;
    for (int v = 0; v < 2; ++v) {
        auto& lines = noteLines[v];
        const int count = static_cast<int>(lines.size());
        for (int i = 0; i < count; ++i) {
            if (!(lines[i]->flags & L::kTieStart)) continue;
            int n = 0;
            for (int k = i; k < count; ++k) {
                const uint32_t f = lines[k]->flags;
                if (!(f & L::kTied)) break;
                ++n;
                if (f & L::kTieEnd) break;
            }
            for (int k = i; k < i + n; ++k) {
                lines[k]->tieIndex = static_cast<uint16_t>(i);
                lines[k]->tieCount = static_cast<uint16_t>(n);
            }
        }
    }
    return 0;
}
