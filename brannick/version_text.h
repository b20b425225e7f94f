// Version texts of driver files and their comparison.
#ifndef BRANNICK_VERSION_TEXT_H
#define BRANNICK_VERSION_TEXT_H

#include <string>

namespace brannick {

// The "FileVersion" string of the file's first translation; empty when there is none.
std::u16string QueryFileVersion(const std::u16string& path);
// The same, cut before its first "(" with the blanks before the cut removed.
std::u16string GetFileVersionText(const std::u16string& path);
// True when the text has at least one "."-separated part.
bool HasVersionParts(const std::u16string& text);

enum class VersionOrder { InstalledNewer, CarriedNewer, Same };

// Pairwise over the parts both texts have; Same when no pair differs.
VersionOrder CompareVersionTexts(const std::u16string& installed, const std::u16string& carried);

}  // namespace brannick

#endif
