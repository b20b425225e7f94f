// Score model: the horizontal spacing tracks ask for: the x of a tick in a measure and back.
#ifndef NOTARIX_SCORE_TICK_SPACING_H
#define NOTARIX_SCORE_TICK_SPACING_H

class CKBaseTrack;
class CKScorePart;

// Served by the layout's measure spacing.
class TickSpacing {
public:
    // x of a tick from the measure's content start.
    virtual float TickToX(const CKScorePart* part, int tick, const CKBaseTrack* track) const = 0;
    // Tick offset into the measure of an x from its content start.
    virtual int XToTick(int x, const CKScorePart* part, const CKBaseTrack* track) const = 0;
    // x of a text of textWidth aligned (align) to a head of headWidth at x.
    virtual int TextXFromHeadX(int x, int align, int textWidth, int headWidth) const = 0;

protected:
    ~TickSpacing() = default;
};

#endif
