// Printer: finds the engine's notation font.
#include "quillon/notation_font.h"

#include "notarix.h"

namespace quillon {
namespace {

// Buffer sizes of the engine's font query.
constexpr int kFontFaceBytes = 520;
constexpr int kFontPathBytes = 520;

}  // namespace

bool FindNotationFontPath(std::string* path) {
    char face[kFontFaceBytes] = {};
    char file[kFontPathBytes] = {};
    if (NX_GetFontInfoStrs(0, face, kFontFaceBytes, file, kFontPathBytes) == 0 || file[0] == '\0') return false;
    *path = file;
    return true;
}

}  // namespace quillon
