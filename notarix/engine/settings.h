// Process-wide engine values: they live outside the engine object and survive its end.
#ifndef NOTARIX_ENGINE_SETTINGS_H
#define NOTARIX_ENGINE_SETTINGS_H

#include <string>

#include "notarix.h"

namespace notarix {

struct EngineSettings {
    bool zoomMode = true;
    bool autoCourses = false;
    bool courseFit[2] = {true, true};
    int maxMeasuresPerLine = 5;
    bool lastSleepPartDelete = false;
    bool sleepPartDelInPrint = false;
    double chordLetterSpacing = 1.0;
    bool pianoMode = false;
    bool headerMetronome = true;
    bool headerCredits = true;
    bool headerKeyLine = true;
    int pianoTopMargin = 0;
    bool pianoScore = false;
    bool editLyric = false;
    int lyricLang = 0;
    bool hymn = false;
    // Faces are kept as UTF-8 and cut to 259 bytes at a character boundary.
    std::string lyricFontFace = "\xED\x83\x9C \xEB\x82\x98\xEB\xAC\xB4";  // "태 나무"
    std::string chordFontFace = "Times New Roman";
    // The same faces in code page 949, cut to 259 bytes at a character boundary.
    std::string lyricFontFaceNarrow = "\xC5\xC2 \xB3\xAA\xB9\xAB";
    std::string chordFontFaceNarrow = "Times New Roman";
    int textAnchorOffset = 0;
    int glyphAnchorOffset = 0;
    // The font folder is kept whole: a cut folder would name another folder.
    std::string fontPath;
    bool fontPathSet = false;
    TextMeasureCallback textMeasureCallback = nullptr;
};

// The one set of process-wide values.
EngineSettings& Settings();

// Puts every process-wide value back to its start value (for tests).
void ResetSettings();

// Longest face name kept, in bytes.
constexpr size_t kMaxFaceBytes = 259;

// Stores a face name cut to kMaxFaceBytes at a UTF-8 character boundary.
void StoreFaceName(std::string& slot, const std::string& face);

}  // namespace notarix

#endif
