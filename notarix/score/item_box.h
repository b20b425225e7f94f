// Score model: the rectangle and point of drawn items, cursor areas and page ranges.
#ifndef NOTARIX_SCORE_ITEM_BOX_H
#define NOTARIX_SCORE_ITEM_BOX_H

#include <cstdint>

struct ItemBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct ItemPoint {
    int32_t x;
    int32_t y;
};

#endif
