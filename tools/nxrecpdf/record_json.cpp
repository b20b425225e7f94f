/*
 * Turns JSON text into pages of NoteItem records, checking the type of each value before
 * converting it. ReadJsonDocument parses the text, then PagesFromJson finds the lists of records
 * and passes each object to NoteItemFromJson on top of a fresh NewNoteItem. The first failure
 * stops the work and comes back as false with a message in *error. Outputs may be partly filled by
 * then, so use them only after true.
 */
#include "tools/nxrecpdf/record_json.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "midi/text_encoding.h"

namespace nxrecpdf {
namespace {

// Pairs a JSON key with the member it fills, so another int32_t field needs one more table row and
// no new code.
struct IntField {
    const char* name;
    int32_t NoteItem::*field;
};

constexpr IntField kIntFields[] = {
    {"kind", &NoteItem::kind},       {"fontId", &NoteItem::fontId},   {"size", &NoteItem::size},
    {"style", &NoteItem::style},     {"lineWidth", &NoteItem::lineWidth}, {"listValue", &NoteItem::listValue},
    {"tag1", &NoteItem::tag1},       {"tag2", &NoteItem::tag2},       {"fill", &NoteItem::fill},
    {"lineTag", &NoteItem::lineTag}, {"id1", &NoteItem::id1},         {"id2", &NoteItem::id2},
    {"value", &NoteItem::value},
};

// The result is false in every case, so a check can set the message and leave in one return
// statement.
bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

// A shorter list fills only the first entries: [5, 9] sets points[0] and points[1] and leaves the
// others as they were.
bool ReadPoints(const Json::Value& value, const char* name, int32_t (&points)[kNoteItemPoints], std::string* error) {
    if (!value.isMember(name)) return true;
    const Json::Value& list = value[name];
    if (!list.isArray() || list.size() > kNoteItemPoints)
        return Fail(error, std::string("\"") + name + "\" must be an array of at most 7 integers");
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (!list[i].isInt()) return Fail(error, std::string("\"") + name + "\" holds a value that is no integer");
        points[i] = list[i].asInt();
    }
    return true;
}

bool ReadText(const Json::Value& value, NoteItem* item, std::string* error) {
    char16_t units[kNoteItemTextUnits] = {};
    if (value.isMember("text")) {
        const Json::Value& list = value["text"];
        if (!list.isArray()) return Fail(error, "\"text\" must be an array of code units");
        // Stopping one short of the buffer keeps the last unit zero as terminator. Units past the
        // limit are neither copied nor checked.
        for (Json::ArrayIndex i = 0; i < list.size() && i < kNoteItemTextUnits - 1; ++i) {
            if (!list[i].isInt() || list[i].asInt() < 0 || list[i].asInt() > 0xFFFF)
                return Fail(error, "\"text\" holds a value that is no code unit");
            units[i] = static_cast<char16_t>(list[i].asInt());
        }
    } else if (value.isMember("str")) {
        if (!value["str"].isString()) return Fail(error, "\"str\" must be a string");
        Utf8ToUtf16Bounded(value["str"].asCString(), units, kNoteItemTextUnits);
    } else {
        return true;
    }
    // Copies the full buffer, so a short text also clears what stood behind it.
    std::memcpy(item->text, units, sizeof units);
    return true;
}

}  // namespace

NoteItem NewNoteItem() {
    NoteItem item;
    // memset needs NoteItem to stay a plain struct; a member with a constructor, such as
    // std::string, would be corrupted.
    std::memset(&item, 0, sizeof item);
    item.id1 = -1;
    item.id2 = -1;
    return item;
}

bool NoteItemFromJson(const Json::Value& value, NoteItem* item, std::string* error) {
    if (!value.isObject()) return Fail(error, "a record must be an object");
    for (const IntField& f : kIntFields) {
        if (!value.isMember(f.name)) continue;
        // isInt refuses numbers outside the 32-bit range but accepts a real with a whole value,
        // such as 3.0.
        if (!value[f.name].isInt()) return Fail(error, std::string("\"") + f.name + "\" must be an integer");
        item->*f.field = value[f.name].asInt();
    }
    if (value.isMember("colour")) {
        // Read as unsigned because a colour with its top byte set, such as 4278190080
        // (0xFF000000), does not fit an int.
        if (!value["colour"].isUInt()) return Fail(error, "\"colour\" must be an unsigned 32-bit integer");
        item->colour = value["colour"].asUInt();
    }
    if (value.isMember("flag")) {
        if (!value["flag"].isInt() || value["flag"].asInt() < 0 || value["flag"].asInt() > 255)
            return Fail(error, "\"flag\" must be a byte");
        item->flag = static_cast<uint8_t>(value["flag"].asInt());
    }
    return ReadPoints(value, "x", item->x, error) && ReadPoints(value, "y", item->y, error) &&
           ReadText(value, item, error);
}

bool PagesFromJson(const Json::Value& root, std::vector<std::vector<NoteItem>>* pages, std::string* error) {
    // Points into root instead of copying the lists, so root must stay unchanged until the loop
    // below ends.
    std::vector<const Json::Value*> lists;
    // Each test guards the next: looking up a name is valid only on an object, and a missing
    // "items" reads as null, which is no array.
    if (root.isObject() && root.isMember("page") && root["page"].isObject() && root["page"]["items"].isArray()) {
        lists.push_back(&root["page"]["items"]);
    } else if (root.isArray()) {
        for (const Json::Value& page : root) {
            if (!page.isArray()) return Fail(error, "each page must be an array of records");
            lists.push_back(&page);
        }
    } else {
        return Fail(error, "expected an array of pages or an nxdump object with page.items");
    }
    // Cleared only once the document's shape is accepted.
    pages->clear();
    for (const Json::Value* list : lists) {
        std::vector<NoteItem> records;
        for (const Json::Value& value : *list) {
            NoteItem item = NewNoteItem();
            if (!NoteItemFromJson(value, &item, error)) return false;
            records.push_back(item);
        }
        pages->push_back(std::move(records));
    }
    return true;
}

bool ReadJsonDocument(const std::string& name, Json::Value* root, std::string* error) {
    std::string text;
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) return Fail(error, "cannot read " + name);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Json::CharReaderBuilder builder;
    std::istringstream stream(text);
    std::string parseError;
    if (!Json::parseFromStream(builder, stream, root, &parseError)) return Fail(error, name + ": " + parseError);
    return true;
}

}  // namespace nxrecpdf
