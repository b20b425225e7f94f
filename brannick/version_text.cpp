#include "brannick/version_text.h"

#include <vector>

#include "brannick/file_operations.h"
#include "brannick/wide_number.h"
#include "platform/win/file_version.h"

namespace brannick {

std::u16string QueryFileVersion(const std::u16string& path) {
    return winplat::FirstTranslationString(path, u"FileVersion");
}

std::u16string GetFileVersionText(const std::u16string& path) {
    std::u16string text = QueryFileVersion(path);
    size_t bracket = text.find(u'(');
    if (bracket == std::u16string::npos) return text;
    text.resize(bracket);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
    return text;
}

bool HasVersionParts(const std::u16string& text) { return !SplitString(text, u".").empty(); }

VersionOrder CompareVersionTexts(const std::u16string& installed, const std::u16string& carried) {
    std::vector<std::u16string> old = SplitString(installed, u".");
    std::vector<std::u16string> fresh = SplitString(carried, u".");
    for (size_t i = 0; i < old.size() && i < fresh.size(); ++i) {
        int32_t a = WideToLong(old[i]), b = WideToLong(fresh[i]);
        if (a > b) return VersionOrder::InstalledNewer;
        if (a < b) return VersionOrder::CarriedNewer;
    }
    return VersionOrder::Same;
}

}  // namespace brannick
