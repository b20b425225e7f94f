#include "quillon/notation_font.h"

#include <cstdio>

#include "engine/settings.h"
#include "quillon/print_files.h"

namespace quillon {

bool FindNotationFontPath(std::string* path) {
    const notarix::EngineSettings& settings = notarix::Settings();
    std::string folder = settings.fontPathSet ? settings.fontPath : GetEngineModuleDir() + "/ttf";
    std::string candidate = folder + "/GLYVANTA.ttf";
    FILE* file = std::fopen(candidate.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    *path = candidate;
    return true;
}

}  // namespace quillon
