// Drawing: what one draw of a track keeps between its records, outside the track itself.
#ifndef NOTARIX_LAYOUT_TRACK_DRAW_STATE_H
#define NOTARIX_LAYOUT_TRACK_DRAW_STATE_H

#include <cstdint>

// A drawn chord symbol: ticks from the chord's tick to the right end of its text (0 when
// negative) and the text's width in pixels; zeros when nothing was drawn.
struct DrawnChord {
    int32_t span = 0;
    int32_t width = 0;
};

#endif
