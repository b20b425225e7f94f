// winver: the version record of a module (platform/win/version_record.h).
//   print FILE        the "FileVersion" text of the first translation
//   stamp FILE TEXT   rewrites the record in place: FileVersion TEXT, fixed version from its numbers
// Exit codes: 0 done, 1 failed, 2 usage.
#include <iostream>
#include <string>
#include <vector>

#include "platform/win/file_version.h"
#include "platform/win/utf.h"
#include "platform/win/version_record.h"

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2;

int Usage() {
    std::cerr << "usage: winver print FILE | stamp FILE TEXT\n";
    return kUsage;
}

int Print(const std::string& path) {
    std::u16string text = winplat::FirstTranslationString(winplat::Utf16FromUtf8(path), u"FileVersion");
    if (text.empty()) {
        std::cerr << "winver: " << path << " has no FileVersion in a version record\n";
        return kFailed;
    }
    std::cout << winplat::Utf8FromUtf16(text) << "\n";
    return kDone;
}

int Stamp(const std::string& path, const std::string& text) {
    std::string why;
    if (!winplat::StampVersionSection(path, winplat::RecordForVersionText(winplat::Utf16FromUtf8(text)), &why)) {
        std::cerr << "winver: cannot stamp " << path << ": " << why << "\n";
        return kFailed;
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "print") return Print(args[1]);
    if (args.size() == 3 && args[0] == "stamp") return Stamp(args[1], args[2]);
    return Usage();
}
