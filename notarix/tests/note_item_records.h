// A flat copy of the records in a list, for checking what the drawing code wrote.
#ifndef NOTARIX_TESTS_NOTE_ITEM_RECORDS_H
#define NOTARIX_TESTS_NOTE_ITEM_RECORDS_H

#include <array>
#include <string>
#include <vector>

#include "layout/note_item_list.h"

namespace itemrecords {

struct Rec {
    int kind;
    char16_t code;     // first text unit: the glyph code of a glyph record
    std::u16string text;
    int x[kNoteItemPoints];
    int y[kNoteItemPoints];
    int value;
    int id1, id2;
    uint32_t colour;
    int lineWidth;
    int listValue;
    int lineTag;
    int tag1;
    int flag;
};

// The records of one kind, or of every kind for a negative kind.
inline std::vector<Rec> Records(const NoteItemList& list, int kind = -1) {
    std::vector<Rec> out;
    for (size_t i = 0; i < list.Count(); ++i) {
        const NoteItem& item = list.Item(i);
        if (kind >= 0 && item.kind != kind) continue;
        Rec r{item.kind, static_cast<char16_t>(item.text[0]), {}, {}, {}, item.value, item.id1, item.id2, item.colour,
              item.lineWidth, item.listValue, item.lineTag, item.tag1, item.flag};
        for (int k = 0; k < kNoteItemTextUnits && item.text[k] != 0; ++k) r.text += item.text[k];
        for (int k = 0; k < kNoteItemPoints; ++k) {
            r.x[k] = item.x[k];
            r.y[k] = item.y[k];
        }
        out.push_back(r);
    }
    return out;
}

inline std::vector<Rec> Glyphs(const NoteItemList& list, char16_t code) {
    std::vector<Rec> out;
    for (const Rec& r : Records(list, kNoteItemGlyph))
        if (r.code == code) out.push_back(r);
    return out;
}

// Kind, first text unit and first two points of every record, for comparing two draws.
inline std::vector<std::array<int, 6>> Placements(const NoteItemList& list) {
    std::vector<std::array<int, 6>> out;
    for (const Rec& r : Records(list)) out.push_back({r.kind, r.code, r.x[0], r.y[0], r.x[1], r.y[1]});
    return out;
}

}  // namespace itemrecords

#endif
