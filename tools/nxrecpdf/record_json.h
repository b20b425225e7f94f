// Drawing records from their JSON form (the shape nxdump writes).
#ifndef TOOLS_NXRECPDF_RECORD_JSON_H
#define TOOLS_NXRECPDF_RECORD_JSON_H

#include <json/json.h>

#include <string>
#include <vector>

#include "notarix.h"

namespace nxrecpdf {

// A record as the engine starts one: caller ids -1, everything else 0.
NoteItem NewNoteItem();

// Fills a record from a JSON object; absent fields keep the new record's values. "text"
// (code units) wins over "str" (UTF-8); texts are cut to 39 units.
bool NoteItemFromJson(const Json::Value& value, NoteItem* item, std::string* error);

// The pages of records in a document: an array of pages (each an array of records), or an
// nxdump object whose "page"."items" is one page.
bool PagesFromJson(const Json::Value& root, std::vector<std::vector<NoteItem>>* pages, std::string* error);

// Reads and parses the JSON document in a file, or on standard input for "-". Errors read
// "cannot read NAME" or "NAME: " and the parser's message.
bool ReadJsonDocument(const std::string& name, Json::Value* root, std::string* error);

}  // namespace nxrecpdf

#endif
