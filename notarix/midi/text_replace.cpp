// MIDI layer: replaces every occurrence of a text inside another.
#include "midi/text_replace.h"

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::string result = text;
    const bool shrinks = to.size() < from.size();
    size_t at = result.find(from);
    while (at != std::string::npos) {
        result.replace(at, from.size(), to);
        at = result.find(from, shrinks ? 0 : at + to.size());
    }
    return result;
}
