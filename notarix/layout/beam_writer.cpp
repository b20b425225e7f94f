// Drawing: writes the main beams, inner levels and partial beams of one run of note lines.
#include "layout/beam_writer.h"

#include <cstdlib>

#include "layout/midi_staff.h"
#include "score/score_note_line.h"
#include "score/score_part.h"

namespace notedrawing {

// Writes the beams of a run one pair of lines at a time: the caller supplies the y of both ends,
// Limit bounds them, Beam puts the strip into the item list and Levels adds the beams beyond the
// first. The writer keeps references and pointers to what it is given, so those must outlive it,
// and layout must not be null. RunRange gives the drawing loops their bounds.
BeamWriter::BeamWriter(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                       const CKScorePart* drawn, const CKScorePart* source, bool forced)
    : track_(track),
      list_(list),
      layout_(layout),
      drawn_(drawn),
      source_(source),
      forced_(forced),
      ls_(track.GetLineSpace()),
      sl_(track.GetStemLength()),
      t_(std::max(1, layout->metric[DisplayMetric::BeamThickness])) {}

int BeamWriter::Limit(int y) const {
    if (forced_) return y;
    const int band = LyricBandTop(track_, drawn_, source_) +
                     (source_->hasLyric != 1 ? HalfLyricBand(track_, layout_, source_) : 0);
    // The lyric band is applied first, so a top limit wins where the two conflict: y 120 with the
    // band at 90 and the top at 100 ends at 100.
    y = std::min(y, band);
    if (track_.staff != nullptr && track_.staff->IsHymnLayout()) y = std::max(y, drawn_->yShift);
    if (source_->voiceCount == 1 && !track_.IsRhythmTrack() && (track_.flags & CKBaseTrack::kLowBass) == 0)
        y = std::max(y, drawn_->yShift + layout_->topClearance);
    return y;
}

// For a line at x 100 with a head width of 10, an up stem stands at 110 and a down stem at 100, or
// at 110 when chordSeconds is set; the voice shift is added to that.
int BeamWriter::StemX(const CKScoreNoteLine* line, int direction) const {
    const int w = track_.GetNoteLineHeadWidth(list_, line, nullptr);
    int x = LineX(track_, drawn_, source_, line);
    if (direction == kStemUp) x += w;
    else if (line->chordSeconds != 0) x += w;
    return x + VoiceShiftWidth(track_, line, w);
}

int BeamWriter::FlatEndY(const CKScoreNoteLine* line, int direction) const {
    if (direction == kStemUp) return track_.GetPositionY(layout_, drawn_, line->GetStemEnd(1), false) - sl_;
    return track_.GetPositionY(layout_, drawn_, line->GetStemEnd(2), false) + sl_;
}

void BeamWriter::Beam(int x0, int y0, int x1, int y1, int sign) const {
    const int ox = layout_->viewOrigin[0];
    const int oy = layout_->viewOrigin[1];
    list_->AddBeam(x0 - ox, y0 - oy, x1 - ox, y1 - oy, sign * t_, layout_->stemColour, 0);
}

void BeamWriter::Levels(const CKScoreNoteLine* left, const CKScoreNoteLine* right, int x0, int y0, int x1,
                        int y1, int sign, bool joined, bool partials) const {
    const int bl = BeamCount(left);
    const int br = BeamCount(right);
    const auto yAt = [&](int x) {
        if (x1 == x0) return y0;
        return static_cast<int>(y0 + static_cast<int64_t>(y1 - y0) * (x - x0) / (x1 - x0));
    };
    int n = 1;
    if (joined) {
        // With 2 beams on the left and 3 on the right, level 1 runs across the pair and level 2
        // can become a stub on the right. Unjoined, n stays 1 and the inner levels are left to the
        // stubs.
        n = std::max(1, std::min(bl, br));
        for (int k = 1; k < n; ++k) {
            const int dy = LevelOffset(k, sign);
            Beam(x0, Limit(y0 + dy), x1, Limit(y1 + dy), sign);
        }
    }
    if (!partials) return;
    const int stub = std::abs(x1 - x0) / 2 / 2;
    for (int k = n; k < std::max(bl, br); ++k) {
        const int dy = LevelOffset(k, sign);
        if (k < bl && left->beamLevels[1] != 0)
            Beam(x0, Limit(yAt(x0) + dy), x0 + stub, Limit(yAt(x0 + stub) + dy), sign);
        if (k < br && right->beamLevels[0] != 0)
            Beam(x1, Limit(yAt(x1) + dy), x1 - stub, Limit(yAt(x1 - stub) + dy), sign);
    }
}

void RunRange(const CKBaseTrack& track, const CKScorePart* source, int voice, int first, int count, int* end) {
    *end = first;
    if (source == nullptr || voice < 0 || voice > 1 || first < 0) return;
    const int64_t listEnd = static_cast<int64_t>(track.noteLines[voice].size());
    const int64_t measureEnd = int64_t{source->firstLine[voice]} + source->lineCount[voice];
    const int64_t wanted = int64_t{first} + std::max(count, 1);
    *end = static_cast<int>(std::max<int64_t>(first, std::min({listEnd, measureEnd, wanted})));
}

}  // namespace notedrawing
