// Printer: finds the notation font and the text font and loads them into a document.
#include "quillon/print_fonts.h"

#include <iterator>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "midi/debug_trace.h"
#include "quillon/notation_font.h"
#include "quillon/staff_encoding.h"
#include "quillon/text_font_codes.h"

namespace quillon {
namespace {

// Folder fonts come first; libHaru embeds only TrueType outlines, so the Debian fonts follow.
constexpr const char* kFolderTextFonts[] = {"malgun.ttf", "NotoSansCJKkr-Regular.ttf"};
// Tried in this order after the folder fonts. The first entry is also the source of the common
// cut, so reordering the list changes kCutTextFont.
constexpr const char* kSystemTextFonts[] = {
    "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};
// The text font the build cuts, and the name of its cut beside the notation font.
constexpr const char* kCutTextFont = kSystemTextFonts[0];
constexpr const char* kCommonTextFont = "VirellanGothicCommon.ttf";

// libHaru answers a load with the name it registered the font under, and HPDF_GetFont needs that
// name together with an encoding already known to the document. HPDF_TRUE embeds the font in the
// PDF.
HPDF_Font LoadFont(HPDF_Doc document, const std::string& path, const char* encoding) {
    const char* name = HPDF_LoadTTFontFromFile(document, path.c_str(), HPDF_TRUE);
    return name != nullptr ? HPDF_GetFont(document, name, encoding) : nullptr;
}

// Whether a cut matches its source is worked out once per pair of cached fonts.
bool CachedIsCutOf(const FontMetrics& cut, const FontMetrics& full) {
    static std::mutex mutex;
    static std::map<std::pair<const FontMetrics*, const FontMetrics*>, bool> answers;
    std::lock_guard<std::mutex> lock(mutex);
    // The key is the two addresses in the order cut, full, because the question is not symmetric.
    // IsCutOf runs under the lock, so two threads never work out the same pair twice.
    const auto key = std::make_pair(&cut, &full);
    auto it = answers.find(key);
    if (it == answers.end()) it = answers.emplace(key, IsCutOf(cut, full)).first;
    return it->second;
}

}  // namespace

PrintFontFiles FindPrintFontFiles() {
    PrintFontFiles files;
    if (FindNotationFontPath(&files.staffPath)) files.staff = CachedFontMetrics(files.staffPath);
    const size_t slash = files.staffPath.rfind('/');
    // "/a/b/x.ttf" gives "/a/b". With no notation font or no slash the folder is empty, which
    // rules out both the folder fonts and the common cut.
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
    // The cut is made from this one font, so a text font found elsewhere is used without it.
    if (files.text != nullptr && files.textPath == kCutTextFont && !folder.empty()) {
        const std::string cut = folder + "/" + kCommonTextFont;
        const FontMetrics* metrics = CachedFontMetrics(cut);
        // A cut built from another version of the font would draw or measure differently.
        if (metrics != nullptr && CachedIsCutOf(*metrics, *files.text)) {
            files.commonTextPath = cut;
            files.commonText = metrics;
        }
    }
    return files;
}

// Glyph 0 is the font's missing-glyph entry, so one unit without a glyph rules the cut out. An
// empty text counts as covered.
bool PrintFontFiles::CommonTextCovers(const char16_t* text) const {
    if (commonText == nullptr || text == nullptr) return false;
    for (size_t i = 0; text[i] != 0; ++i)
        if (commonText->GlyphId(text[i]) == 0) return false;
    return true;
}

// Returning lets libHaru hand the failure back to the caller; the error stays in the document
// until ClearDocumentError.
void HaruErrorHandler(HPDF_STATUS error_no, HPDF_STATUS detail_no, void*) {
    DebugTrace("ERROR: error_no=%04X, detail_no=%u", static_cast<unsigned>(error_no), static_cast<unsigned>(detail_no));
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
    // The encodings must be registered before LoadFont, which asks for "STAFF-H" by name. An error
    // from registering is then cleared so that it does not carry over into the font load.
    HPDF_UseUTFEncodings(document);
    HPDF_UseStaffEncodings(document);
    UseTextCodeEncoding(document);
    ClearDocumentError(document);
    if (!files.staffPath.empty()) fonts.staff = LoadFont(document, files.staffPath, "STAFF-H");
    ClearDocumentError(document);
    // Only the path is checked here; the text fonts stay null until LoadTextFont is called for
    // them.
    if (files.textPath.empty())
        DebugTrace("Loading font failed! (error: %08X, detail: %08X)", static_cast<unsigned>(HPDF_INVALID_DOCUMENT),
                   static_cast<unsigned>(HPDF_INVALID_DOCUMENT));
    return fonts;
}

HPDF_Font LoadTextFont(HPDF_Doc document, const std::string& path) {
    if (document == nullptr || path.empty()) return nullptr;
    HPDF_Font font = LoadFont(document, path, "TEXT-H");
    if (font == nullptr)
        DebugTrace("Loading font failed! (error: %08X, detail: %08X)", static_cast<unsigned>(HPDF_GetError(document)),
                   static_cast<unsigned>(HPDF_GetErrorDetail(document)));
    // Cleared only after the trace above has read the error and its detail, which the reset wipes.
    ClearDocumentError(document);
    return font;
}

}  // namespace quillon
