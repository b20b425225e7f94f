// Layout: values the drawing reads on note lines, set by the layout before anything is drawn.
#ifndef NOTARIX_LAYOUT_DRAW_PREP_PASS_H
#define NOTARIX_LAYOUT_DRAW_PREP_PASS_H

class CKScoreTrack;

// A note line of a tuplet draws its stem and heads on the tuplet's side.
void PointTupletStemsToTheirSide(CKScoreTrack& track);

#endif
