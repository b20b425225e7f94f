// Layout: values the drawing reads on note lines, set by the layout before anything is drawn.
#ifndef NOTARIX_LAYOUT_DRAW_PREP_PASS_H
#define NOTARIX_LAYOUT_DRAW_PREP_PASS_H

class CKScoreTrack;

// A note line of a tuplet draws its stem and heads on the tuplet's side.
void PointTupletStemsToTheirSide(CKScoreTrack& track);

// A beamed run of tuplet lines bracketed above gives the voice-0 lines at its indexes the spelled
// pitch range of those lines as stem ends, for every run the drawing beams, in drawing order.
void UnifySplitTupletStemEnds(CKScoreTrack& track);

#endif
