// Layout: splits a song title into the lines of the print header.
#include <string>

#include "layout/midi_staff.h"
#include "midi/text_encoding.h"

namespace {

// Cuts a song title into UTF-8 header lines. The title is widened to UTF-16, capped, and split
// once at the first opening parenthesis; the two parts are then wrapped separately, so the
// parenthesis starts a line of its own. Limits count UTF-16 units, and the wrap limit is chosen
// again for each line from a unit at its start.
constexpr size_t kMaxTitleUnits = 255;
constexpr size_t kLatinLineLimit = 21;
constexpr size_t kOtherLineLimit = 12;

bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

void WrapTitlePart(std::u16string rest, bool lookPastOpening, std::vector<std::string>* out) {
    for (;;) {
        const char16_t lead = lookPastOpening && rest.size() > 1 ? rest[1] : (rest.empty() ? 0 : rest[0]);
        const size_t limit = IsLatinLetter(lead) ? kLatinLineLimit : kOtherLineLimit;
        // A rest of exactly the limit is still cut: 21 Latin letters without a blank give one full
        // line and an empty rest, which adds nothing.
        if (rest.size() < limit) break;
        const size_t blank = rest.substr(0, limit).rfind(u' ');
        // The blank stays with the line it ends, so at least one unit is taken and the loop must
        // come to an end.
        const size_t take = blank == std::u16string::npos ? limit : blank + 1;
        out->push_back(Utf16ToUtf8String(rest.substr(0, take).c_str()));
        rest.erase(0, take);
    }
    if (!rest.empty()) out->push_back(Utf16ToUtf8String(rest.c_str()));
}

}  // namespace

void CKMidiStaff::SplitTitleLines(const char* title, std::vector<std::string>* outLines) {
    if (outLines == nullptr) return;
    outLines->clear();
    if (title == nullptr) return;
    std::u16string text = Utf8ToUtf16String(title);
    if (text.size() > kMaxTitleUnits) text.resize(kMaxTitleUnits);
    const size_t open = text.find(u'(');
    const std::u16string first = open == std::u16string::npos ? text : text.substr(0, open);
    // A title that opens with the parenthesis leaves this part empty, and no line is added for it.
    WrapTitlePart(first, false, outLines);
    if (open != std::u16string::npos) WrapTitlePart(text.substr(open), true, outLines);
}
