/*
 * Turns a text dialog template, stored as a module resource, into a control list with its caption
 * and size. LoadDialogTemplate finds and locks the resource, then hands its bytes and length to
 * ReadDialogTemplate, which parses line by line. Each control is appended together with its text,
 * because the control keeps only a pointer into the text list. Unreadable lines are dropped
 * without an error, so the result can hold fewer controls than the resource lists.
 */
#include "ferrolin/dialog_resources.h"

#include <cstring>
#include <sstream>
#include <utility>

#include "platform/win/resources.h"

namespace ferrolin {
namespace {

constexpr size_t kMaxControls = 256;
constexpr size_t kMaxTemplateBytes = 64 * 1024;

using winplat::ControlKind;

const std::pair<const char*, ControlKind> kKinds[] = {
    {"Static", ControlKind::Static},     {"Bitmap", ControlKind::Bitmap},
    {"Button", ControlKind::Button},     {"OwnerDrawButton", ControlKind::OwnerDrawButton},
    {"CheckBox", ControlKind::CheckBox}, {"Edit", ControlKind::Edit},
    {"ComboBox", ControlKind::ComboBox}, {"ListBox", ControlKind::ListBox},
    {"Trackbar", ControlKind::Trackbar}, {"TreeView", ControlKind::TreeView},
    {"Progress", ControlKind::Progress},
};

// Matching is exact and case-sensitive; *kind is written only on a match.
bool KindNamed(const std::string& name, ControlKind* kind) {
    for (const auto& [text, value] : kKinds) {
        if (name == text) {
            *kind = value;
            return true;
        }
    }
    return false;
}

bool InShort(long value) { return value >= -32768 && value <= 32767; }

// The rest of the line after the fields read so far, without its leading blank.
std::string Rest(std::istringstream& fields) {
    std::string rest;
    std::getline(fields, rest);
    // Only one blank goes, so further leading blanks stay part of the text.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

}  // namespace

LoadedTemplate ReadDialogTemplate(const char* bytes, size_t size) {
    LoadedTemplate loaded;
    // Resource bytes need not end in a zero, so the string is built from an explicit length,
    // capped at 64 KiB.
    std::istringstream lines(std::string(bytes, std::min(size, kMaxTemplateBytes)));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "caption") {
            loaded.dialog.caption = Rest(fields);
            continue;
        }
        if (first == "size") {
            long width = 0, height = 0;
            // Width and height are stored together or not at all: "size 200 40000" leaves both
            // unchanged.
            if (fields >> width >> height && InShort(width) && InShort(height)) {
                loaded.dialog.width = static_cast<int16_t>(width);
                loaded.dialog.height = static_cast<int16_t>(height);
            }
            continue;
        }
        long id = 0, x = 0, y = 0, width = 0, height = 0;
        std::string kindName;
        ControlKind kind{};
        char* end = nullptr;
        id = std::strtol(first.c_str(), &end, 10);
        // The whole first field must be a number from 0 to 65535, so "12a" and "-1" skip the line.
        if (end == first.c_str() || *end != 0 || id < 0 || id > 0xFFFF) continue;
        if (!(fields >> kindName >> x >> y >> width >> height) || !KindNamed(kindName, &kind)) continue;
        if (!InShort(x) || !InShort(y) || !InShort(width) || !InShort(height)) continue;
        if (loaded.dialog.controls.size() >= kMaxControls) break;
        // The text goes in first so that c_str() below points at its final place. A deque's
        // push_back leaves earlier strings where they are, whereas a growing vector would move
        // them and break those pointers.
        loaded.texts.push_back(Rest(fields));
        loaded.dialog.controls.push_back({static_cast<int32_t>(id), kind, loaded.texts.back().c_str(),
                                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                                          static_cast<int16_t>(width), static_cast<int16_t>(height)});
    }
    return loaded;
}

int LoadDialogTemplate(win::HMODULE module, uint16_t id, uint16_t language, LoadedTemplate* out) {
    // On each failure path *out keeps its previous contents.
    win::HRSRC found = win::FindResourceExA(module, win::RT_DIALOG, win::MAKEINTRESOURCEA(id), language);
    if (found == nullptr) return kTemplateMissing;
    win::HGLOBAL loaded = win::LoadResource(module, found);
    if (loaded == nullptr) return kTemplateNotLoadable;
    const void* bytes = win::LockResource(loaded);
    if (bytes == nullptr) return kTemplateNotLockable;
    *out = ReadDialogTemplate(static_cast<const char*>(bytes), win::SizeofResource(module, found));
    return 0;
}

}  // namespace ferrolin
