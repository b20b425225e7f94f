// The drawing record that hosts copy out of the engine; its layout is shared with them.
#ifndef NOTARIX_NOTE_ITEM_H
#define NOTARIX_NOTE_ITEM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
// Fixes the 194-byte form in which one drawing record passes to a host, with the numbers for its
// kinds and the sizes of its arrays. notarix.h declares the same record and enums, so a change
// here has to be made there too.
typedef char16_t NoteItemChar;
#else
typedef uint_least16_t NoteItemChar;
#endif

enum {
    kNoteItemGlyph = 0,
    kNoteItemText = 1,
    kNoteItemBeam = 2,
    kNoteItemLine = 3,
    kNoteItemCurve = 4,
    kNoteItemEllipse = 5,
    kNoteItemPolygon = 6,
    kNoteItemIcon = 7,
    kNoteItemRoundRect = 8,
    kNoteItemRegion = 9
};

enum { kNoteItemTextUnits = 40, kNoteItemPoints = 7 };

#pragma pack(push, 1)
// Packing to 1 byte gives 8 bytes of kind and font, 80 of text, 56 of points, 48 of twelve 4-byte
// fields and 2 single bytes, 194 in all; default alignment would pad it to 196.
typedef struct NoteItem {
    int32_t kind;
    int32_t fontId;
    NoteItemChar text[kNoteItemTextUnits];  // NUL-terminated, at most 39 units
    int32_t x[kNoteItemPoints];
    int32_t y[kNoteItemPoints];
    int32_t size;
    int32_t style;  // 1 bold, 2 italic
    int32_t lineWidth;
    uint32_t colour;  // 0x00BBGGRR
    int32_t listValue;
    int32_t tag1;
    int32_t tag2;
    int32_t fill;
    int32_t lineTag;
    int32_t id1;
    int32_t id2;
    int32_t value;
    uint8_t flag;
    uint8_t spare;
} NoteItem;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(NoteItem) == 194, "NoteItem is 194 bytes");
static_assert(offsetof(NoteItem, text) == 8, "text");
static_assert(offsetof(NoteItem, x) == 88, "x");
static_assert(offsetof(NoteItem, y) == 116, "y");
static_assert(offsetof(NoteItem, size) == 144, "size");
static_assert(offsetof(NoteItem, colour) == 156, "colour");
static_assert(offsetof(NoteItem, lineTag) == 176, "lineTag");
static_assert(offsetof(NoteItem, value) == 188, "value");
static_assert(offsetof(NoteItem, flag) == 192, "flag");
#endif

#endif
