// Engine-free setters of the C interface.
#include "engine/settings.h"
#include "midi/debug_trace.h"
#include "midi/text_encoding.h"
#include "notarix.h"

using notarix::Settings;

extern "C" {

// Writes host choices straight to the shared Settings with no engine object involved; an argument
// that fails its check leaves the stored value as it was.
NX_API int NX_SetFontPath(const char16_t* dir) {
    if (dir == nullptr || dir[0] == 0) return -1;
    std::string folder = Utf16ToUtf8String(dir);
    if (folder.empty()) return -2;
    Settings().fontPath = folder;
    Settings().fontPathSet = true;
    DebugTrace("--------------------------font path : %s", folder.c_str());
    return 0;
}

NX_API void NX_SetZoomMode(bool on) { Settings().zoomMode = on; }

NX_API void NX_SetMaxPartCnt(int count) {
    if (count >= 1) Settings().maxMeasuresPerLine = count;
}

NX_API void NX_SetLyricLang(int lang) {
    // The unsigned cast turns negatives into large numbers, so one comparison admits 0 to 4.
    if (static_cast<unsigned>(lang) < 5u) Settings().lyricLang = lang;
}

}  // extern "C"
