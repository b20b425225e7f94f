// The JSON form of one drawing record in nxdump output.
#ifndef TOOLS_NXDUMP_NOTE_ITEM_JSON_H
#define TOOLS_NXDUMP_NOTE_ITEM_JSON_H

#include <json/json.h>

#include <string>

#include "midi/text_encoding.h"
#include "notarix.h"

namespace nxdump {

inline Json::Value NoteItemJson(const NoteItem& item) {
    Json::Value out;
    out["kind"] = item.kind;
    out["fontId"] = item.fontId;
    Json::Value text(Json::arrayValue);
    std::u16string units;
    // The loop stops at the first zero unit or at the array's end, so a text that fills all its
    // units needs no terminator.
    for (int i = 0; i < kNoteItemTextUnits && item.text[i] != 0; ++i) {
        text.append(static_cast<int>(item.text[i]));
        units += item.text[i];
    }
    out["text"] = text;
    // The conversion reads the collected copy, which c_str() terminates, because item.text itself
    // may have no closing zero.
    out["str"] = Utf16ToUtf8String(units.c_str());
    Json::Value x(Json::arrayValue), y(Json::arrayValue);
    // All the points are printed whatever the record's kind, so the x and y arrays have the same
    // fixed length in each record.
    for (int i = 0; i < kNoteItemPoints; ++i) {
        x.append(item.x[i]);
        y.append(item.y[i]);
    }
    out["x"] = x;
    out["y"] = y;
    out["size"] = item.size;
    out["style"] = item.style;
    out["lineWidth"] = item.lineWidth;
    out["colour"] = static_cast<Json::UInt>(item.colour);
    out["listValue"] = item.listValue;
    out["tag1"] = item.tag1;
    out["tag2"] = item.tag2;
    out["fill"] = item.fill;
    out["lineTag"] = item.lineTag;
    out["id1"] = item.id1;
    out["id2"] = item.id2;
    out["value"] = item.value;
    out["flag"] = static_cast<int>(item.flag);
    return out;
}

}  // namespace nxdump

#endif
