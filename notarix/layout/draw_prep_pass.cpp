// Layout: values the drawing reads on note lines, set by the layout before anything is drawn.
#include "layout/draw_prep_pass.h"

#include <cstdint>

#include "score/score_note_line.h"
#include "score/score_track.h"

void PointTupletStemsToTheirSide(CKScoreTrack& track) {
    for (const auto& voice : track.noteLines)
        for (const auto& line : voice)
            if (line != nullptr && line->HasTupletFlag()) line->stemDir2 = static_cast<uint16_t>(line->GetTupletSide());
}
