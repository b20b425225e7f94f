// Printer: finds the notation font and the text font and loads them into a document.
#include "quillon/print_fonts.h"

#include <iterator>
#include <vector>

#include "midi/debug_trace.h"
#include "quillon/notation_font.h"
#include "quillon/staff_encoding.h"
#include "quillon/text_font_codes.h"

namespace quillon {
namespace {

// Folder fonts come first; libHaru embeds only TrueType outlines, so the Debian fonts follow.
constexpr const char* kFolderTextFonts[] = {"malgun.ttf", "NotoSansCJKkr-Regular.ttf"};
constexpr const char* kSystemTextFonts[] = {
    "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};

HPDF_Font LoadFont(HPDF_Doc document, const std::string& path, const char* encoding) {
    const char* name = HPDF_LoadTTFontFromFile(document, path.c_str(), HPDF_TRUE);
    return name != nullptr ? HPDF_GetFont(document, name, encoding) : nullptr;
}

}  // namespace

PrintFontFiles FindPrintFontFiles() {
    PrintFontFiles files;
    if (FindNotationFontPath(&files.staffPath)) files.staff = CachedFontMetrics(files.staffPath);
    const size_t slash = files.staffPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : files.staffPath.substr(0, slash);
    std::vector<std::string> candidates;
    for (const char* name : kFolderTextFonts)
        if (!folder.empty()) candidates.push_back(folder + "/" + name);
    candidates.insert(candidates.end(), std::begin(kSystemTextFonts), std::end(kSystemTextFonts));
    for (const std::string& candidate : candidates) {
        files.text = CachedFontMetrics(candidate);
        if (files.text != nullptr) {
            files.textPath = candidate;
            break;
        }
    }
    return files;
}

void HaruErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void*) {
    DebugTrace("ERROR: error_no=%04X, detail_no=%u", static_cast<unsigned>(error_no), static_cast<unsigned>(detail_no));
}

HPDF_Font PrintFonts::TextFontFor(int fontId) const {
    if (fontId == 8) return text8;
    if (fontId == 9) return text9;
    return text;
}

void ClearDocumentError(HPDF_Doc document) {
    if (document == nullptr) return;
    if (HPDF_GetError(document) != HPDF_OK) HPDF_ResetError(document);
}

PrintFonts LoadPrintFonts(HPDF_Doc document, const PrintFontFiles& files) {
    PrintFonts fonts;
    if (files.staffPath.empty()) DebugTrace("notation font not found");
    DebugTrace("font file: %s", files.staffPath.c_str());
    if (document == nullptr) {
        DebugTrace("Loading font failed! (error: %08X, detail: %08X)", static_cast<unsigned>(HPDF_INVALID_DOCUMENT),
                   static_cast<unsigned>(HPDF_INVALID_DOCUMENT));
        return fonts;
    }
    HPDF_UseUTFEncodings(document);
    HPDF_UseStaffEncodings(document);
    UseTextCodeEncoding(document);
    ClearDocumentError(document);
    if (!files.staffPath.empty()) fonts.staff = LoadFont(document, files.staffPath, "STAFF-H");
    ClearDocumentError(document);

    HPDF_STATUS error = HPDF_INVALID_DOCUMENT;
    HPDF_STATUS detail = HPDF_INVALID_DOCUMENT;
    if (!files.textPath.empty()) {
        fonts.text = LoadFont(document, files.textPath, "TEXT-H");
        error = HPDF_GetError(document);
        detail = HPDF_GetErrorDetail(document);
    }
    ClearDocumentError(document);
    if (fonts.text == nullptr)
        DebugTrace("Loading font failed! (error: %08X, detail: %08X)", static_cast<unsigned>(error),
                   static_cast<unsigned>(detail));
    fonts.text8 = fonts.text9 = fonts.text;
    return fonts;
}

}  // namespace quillon
