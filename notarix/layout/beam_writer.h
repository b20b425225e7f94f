// Writes the beams of one run of note lines: main beams, inner levels and partial beams.
#ifndef NOTARIX_LAYOUT_BEAM_WRITER_H
#define NOTARIX_LAYOUT_BEAM_WRITER_H

#include "layout/note_drawing_common.h"

namespace notedrawing {

class BeamWriter {
public:
    BeamWriter(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
               const CKScorePart* drawn, const CKScorePart* source, bool forced);

    // Unless forced: no lower than the lyric band, no higher than the measure top (hymn) or
    // the top clearance of one-voice measures.
    int Limit(int y) const;
    // x of the stem of a line for a direction (up stems stand right of the heads).
    int StemX(const CKScoreNoteLine* line, int direction) const;
    // Flat beam y at the stem end of a line: the stem end position plus or minus a stem.
    int FlatEndY(const CKScoreNoteLine* line, int direction) const;
    // One kind-2 beam; sign +1 above the notes, -1 below.
    void Beam(int x0, int y0, int x1, int y1, int sign) const;
    // Levels below the main beam of a pair: the inner levels both lines share when joined,
    // then the partial beams of the longer values, a quarter of the pair's distance long.
    void Levels(const CKScoreNoteLine* left, const CKScoreNoteLine* right, int x0, int y0, int x1, int y1,
                int sign, bool joined, bool partials) const;

    // The main beam and the levels of a pair of lines. endY(line, stem x, right end) gives an
    // end's y before the limits; widen lets the beam reach over the right stem's thickness.
    template <class EndY>
    void Pair(const CKScoreNoteLine* left, const CKScoreNoteLine* right, int direction, bool widen, EndY endY,
              bool joined, bool partials) const {
        const int sign = direction == kStemUp ? 1 : -1;
        const int x0 = StemX(left, direction);
        int x1 = StemX(right, direction);
        const int y0 = Limit(endY(left, x0, false));
        const int y1 = Limit(endY(right, x1, true));
        if (widen) x1 += std::max(1, layout_->stemWidth);
        Beam(x0, y0, x1, y1, sign);
        Levels(left, right, x0, y0, x1, y1, sign, joined, partials);
    }

    int StemLength() const { return sl_; }
    int Thickness() const { return t_; }

private:
    int LevelOffset(int k, int sign) const { return sign * k * (ls_ / 4 + t_); }

    const CKScoreTrack& track_;
    NoteItemList* list_;
    const StaffLayout* layout_;
    const CKScorePart* drawn_;
    const CKScorePart* source_;
    bool forced_;
    int ls_;
    int sl_;
    int t_;
};

// Inner levels join a pair unless the left line breaks them or a tuplet member takes part;
// partial beams are left out beside a tuplet member on the right.
inline bool JoinsLevels(const CKScoreNoteLine* left, const CKScoreNoteLine* right) {
    return left->beamLevels[2] != 0 && (left->flags & kTupletMember) == 0 && (right->flags & kTupletMember) == 0;
}
inline bool AllowsPartials(const CKScoreNoteLine* right) { return (right->flags & kTupletMember) == 0; }

// [first, end) of a run of count lines of a voice, held inside the measure's lines of that
// voice and the voice's list; end <= first when there is nothing to draw.
void RunRange(const CKBaseTrack& track, const CKScorePart* source, int voice, int first, int count, int* end);

// A tuplet run of its own whose lines the tuplet drawing beams pair by pair, without rests or
// a middle beam: its beam may slant as any beam does.
bool TupletBeamMaySlant(const CKBaseTrack& track, int voice, int first, int end);

// Stems and heads of one line of a beamed or tuplet run, the heads visited from the stem end.
void DrawRunLineNotes(const CKScoreTrack& track, NoteItemList* list, const StaffLayout* layout,
                      const CKScorePart* drawn, const CKScorePart* source, const CKScoreNoteLine* line,
                      int voice, bool overlay, int direction, int endPosition, bool fixed, float a, float b);

}  // namespace notedrawing

#endif
