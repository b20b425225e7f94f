// The drawing records of the screen page at time 0, as a host reads them through the exports.
#ifndef NOTARIX_TESTS_PAGE_RECORDS_H
#define NOTARIX_TESTS_PAGE_RECORDS_H

#include <string>
#include <vector>

#include "notarix.h"

namespace pagerecords {

// The fields the page tests compare, copied out of the packed records.
struct Record {
    int kind, value, id1, id2;
    int x[2], y[2];
};

// The whole records of the page.
inline std::vector<NoteItem> FirstPageItems() {
    int x = 0, y = 0;
    NX_UpdateTime(0, &x, &y);
    std::vector<NoteItem> items;
    for (int i = 0; i < NX_GetScorePage(); ++i) {
        NoteItem item;
        NX_GetNoteItem(i, &item, 0);
        items.push_back(item);
    }
    return items;
}

inline std::vector<Record> FirstPageRecords() {
    std::vector<Record> records;
    for (const NoteItem& item : FirstPageItems())
        records.push_back({item.kind, item.value, item.id1, item.id2, {item.x[0], item.x[1]}, {item.y[0], item.y[1]}});
    return records;
}

// The chord symbols among the records, in writing order: chord records carry list value 1 and
// line tag 0; a sharp or flat is a glyph, written here as '#'; an empty text ends a chord.
inline std::vector<std::string> ChordSymbols(const std::vector<NoteItem>& items) {
    std::vector<std::string> chords;
    std::string current;
    for (const NoteItem& item : items) {
        if (item.lineTag != 0 || item.listValue != 1) continue;
        if (item.kind == kNoteItemGlyph) {
            current += '#';
        } else if (item.kind == kNoteItemText && item.text[0] == 0) {
            chords.push_back(current);
            current.clear();
        } else if (item.kind == kNoteItemText) {
            for (const char16_t* c = item.text; *c != 0; ++c) current += static_cast<char>(*c);
        }
    }
    return chords;
}

}  // namespace pagerecords

#endif
