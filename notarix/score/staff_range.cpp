// Score stage: the staff position range of a track and the height preset that fits it.
#include <algorithm>
#include <array>
#include <iterator>

#include "score/base_track.h"

namespace {

// Finds how high and low a track's notes reach on the staff and sets the track's height figures
// from it. ComputePositionRange counts the notes by position, sets the range and picks the first
// table row that covers it; ApplyHeightPreset then writes that row's figures, or fixed ones when
// courseFit[0] is off. textSize is both result and input: once positive, it limits the next search
// to rows of that height. A track with a sourceTrack has its own range clamped but not recomputed.
struct HeightPreset {
    int bottom;  // staff positions
    int top;
    int height;  // in units of textSize
    int rank;    // size class
};

constexpr HeightPreset kHeightPresetTable[10] = {
    {0, 11, 9, 2},   {-1, 12, 10, 2}, {-1, 12, 11, 3}, {-1, 14, 12, 4}, {-3, 12, 12, 3},
    {-3, 14, 13, 4}, {-5, 12, 13, 3}, {-5, 14, 14, 4}, {-3, 17, 14, 5}, {-5, 17, 15, 5},
};
constexpr int kPresetCount = static_cast<int>(std::size(kHeightPresetTable));
constexpr int kSmallestRank = 2;

constexpr int kMinRangeCount = 5;
constexpr int kTopLimits[2] = {12, 17};
constexpr int kBottomLimits[2] = {-5, -1};
constexpr int kLowestCounted = -64;
constexpr int kHighestCounted = 63;

constexpr int kDrumHeight = 14;
constexpr int kUkuleleTabHeight = 11;
constexpr int kGuitarTabHeight = 13;

// Height 12 gives row 3, ahead of row 4; heights 9 and 10 give -1, because their rows have the
// smallest rank.
int FirstPresetOfHeight(int height) {
    for (int r = 0; r < kPresetCount; ++r)
        if (kHeightPresetTable[r].height == height && kHeightPresetTable[r].rank > kSmallestRank) return r;
    return -1;
}

}  // namespace

int CKBaseTrack::ComputePositionRange() {
    const bool derived = sourceTrack != nullptr;
    if (rangeMode != 1 && !derived) {
        rangeTop = kHeightPresetTable[0].top;
        rangeBottom = kHeightPresetTable[0].bottom;
    }
    rangeCountTop = std::max(rangeCountTop, kMinRangeCount);
    rangeCountBottom = std::max(rangeCountBottom, kMinRangeCount);

    std::array<int, kHighestCounted - kLowestCounted + 1> histogram{};
    for (const auto& note : notes)
        if (note->position >= kLowestCounted && note->position <= kHighestCounted)
            ++histogram[note->position - kLowestCounted];

    if (!derived && rangeMode == 0) {
        int sum = 0;
        // The top settles just below the position where the count from above passes rangeCountTop,
        // so a few extreme notes do not stretch it. With a limit of 5, three notes at 16 and three
        // at 14 make 6 at position 14 and a top of 13. If the limit is never passed, the reset
        // value stands.
        for (int p = kHighestCounted; p >= kLowestCounted; --p) {
            sum += histogram[p - kLowestCounted];
            if (sum > rangeCountTop) {
                rangeTop = p - 1;
                break;
            }
        }
        sum = 0;
        for (int p = kLowestCounted; p <= kHighestCounted; ++p) {
            sum += histogram[p - kLowestCounted];
            if (sum > rangeCountBottom) {
                rangeBottom = p - 1;
                break;
            }
        }
    } else if (!derived && rangeMode == 1) {
        for (int p = kHighestCounted; p >= kLowestCounted; --p) {
            if (histogram[p - kLowestCounted] == 0) continue;
            // Mode 1 only tightens the stored range: a top of 14 becomes 13 when the highest note
            // is at 13, but stays 14 when that note is at 16.
            rangeTop = std::min(rangeTop, p);
            break;
        }
        for (int p = kLowestCounted; p <= kHighestCounted; ++p) {
            if (histogram[p - kLowestCounted] == 0) continue;
            rangeBottom = std::max(rangeBottom, p);
            break;
        }
    }
    rangeTop = std::clamp(rangeTop, kTopLimits[0], kTopLimits[1]);
    rangeBottom = std::clamp(rangeBottom, kBottomLimits[0], kBottomLimits[1]);

    int chosen = -1;
    // Past the smallest rank the heights never fall from row to row, so the first fit is also the
    // lowest. A range of -2 to 13 with textSize 0 passes over rows 2 to 4 and takes row 5.
    for (int r = 0; r < kPresetCount && chosen < 0; ++r) {
        const HeightPreset& row = kHeightPresetTable[r];
        if (row.top < rangeTop || row.bottom > rangeBottom || row.rank <= kSmallestRank) continue;
        if (textSize > 0 && row.height != textSize) continue;
        chosen = r;
    }
    // Without a fit the earlier preset stays; found is still true when textSize is not positive,
    // as there is then no height to match.
    ApplyHeightPreset(chosen >= 0 ? chosen : heightPreset, chosen >= 0 || textSize <= 0);
    return 0;
}

void CKBaseTrack::ApplyHeightPreset(int preset, bool found) {
    const bool derived = sourceTrack != nullptr;
    const bool lyricRows = printLyrics != 0;
    const bool plain = !lyricRows && !(flags & (kFixedBass | kFixedTreble));
    if (View().courseFit[0]) {
        preset = std::clamp(preset, 0, kPresetCount - 1);
        if (!found) {
            // A track without lyric rows shows one unit less than its row's height.
            const int wanted = textSize + (lyricRows ? 0 : 1);
            if (kHeightPresetTable[preset].height != wanted) {
                const int other = FirstPresetOfHeight(wanted);
                if (other >= 0) preset = other;
            }
        }
        const HeightPreset& row = kHeightPresetTable[preset];
        if (!derived) {
            rangeTop = row.top;
            rangeBottom = row.bottom;
        }
        heightPreset = preset;
        textSize = row.height;
        topFactor = row.rank;
        minYFactor = 2.0f;
        lyricFactor = 2;
        spaceFactor = 0;
        staffHeight = row.height - 2;
        // From a row of height 13 a plain track gets textSize 12 and staffHeight 13, another track
        // 13 and 11.
        if (plain) {
            textSize = row.height - 1;
            staffHeight = row.height;
            lyricFactor = 0;
        }
    } else {
        if (!derived) {
            rangeTop = 14;
            rangeBottom = -3;
        }
        textSize = 12;
        staffHeight = 10;
        topFactor = 4;
        minYFactor = 2.0f;
        lyricFactor = 2;
        spaceFactor = 0;
        if (plain) {
            textSize = 11;
            staffHeight = 12;
            lyricFactor = 0;
        }
    }
    const int tupletExtra = hasTuplets != 0 ? 1 : 0;
    if (IsDrumKit()) {
        topFactor = 5;
        lyricFactor = 0;
        textSize = staffHeight = kDrumHeight + tupletExtra;
    } else if (flags & (kUkuleleTab | kGuitarTab)) {
        // textSize and lyricFactor add up to staffHeight: a guitar tab with tuplets and lyric rows
        // has 14, split into 12 and 2.
        staffHeight = ((flags & kUkuleleTab) ? kUkuleleTabHeight : kGuitarTabHeight) + tupletExtra;
        lyricFactor = lyricRows ? 2 : 0;
        textSize = staffHeight - lyricFactor;
        topFactor = 4;
    } else {
        return;
    }
    spaceFactor = 0;
    minYFactor = 2.0f;
}

// A part with no lines in the voice gives 1, a null part or a voice other than 0 and 1 gives 0.
// The clamps keep the loop inside noteLines when the part's line numbers reach past its end.
int CKBaseTrack::IsVoiceAllRests(const CKScorePart* part, int voiceIndex) const {
    if (part == nullptr || voiceIndex < 0 || voiceIndex > 1) return 0;
    const int count = static_cast<int>(noteLines[voiceIndex].size());
    const int first = std::clamp(part->firstLine[voiceIndex], 0, count);
    const int end = std::clamp(part->firstLine[voiceIndex] + part->lineCount[voiceIndex], first, count);
    for (int i = first; i < end; ++i)
        if (noteLines[voiceIndex][i]->kind != CKScoreNoteLine::kRest) return 0;
    return 1;
}
