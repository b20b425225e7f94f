// MIDI layer: time ranges of prelude, interludes, postlude and verses, with type codes and labels.
#include "midi/mng_lude.h"

// Keeps time ranges in an ordered list that owns its entries. Add places a range by comparing its
// start with the ends already stored, and the entry pointers handed out stay valid while the list
// grows, until Clear.
void LudeEntry::Reset() {
    start = -1;
    end = -1;
    type = 0;
    label.reset();
}

LudeEntry* CKMngLude::Add(int32_t start, int32_t end, uint8_t type, const char* text) {
    auto entry = std::make_unique<LudeEntry>();
    entry->start = start;
    entry->end = end;
    entry->type = type;
    entry->label = text != nullptr ? std::string(text) : std::string();
    size_t at = 0;
    if (entries.empty()) {
        at = 0;
    } else {
        // With ranges 0-100 and 200-300, a start of 150 passes over the second and lands at index
        // 1.
        for (size_t i = entries.size(); i-- > 0;)
            if (entries[i]->end <= start) {
                at = i + 1;
                break;
            }
    }
    LudeEntry* added = entry.get();
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return added;
}

const LudeEntry* CKMngLude::GetAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return entries[index].get();
}

int CKMngLude::Clear() {
    for (auto& e : entries) e->Reset();
    entries.clear();
    return 1;
}
