// Display values the engine owns and hands down to its staff, tracks and record lists.
#ifndef NOTARIX_SCORE_VIEW_SETTINGS_H
#define NOTARIX_SCORE_VIEW_SETTINGS_H

#include <string>

#include "notarix.h"

namespace notarix {

struct ViewSettings {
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

// Start values, for staffs, tracks and lists that no engine has set up.
inline const ViewSettings& DefaultViewSettings() {
    static const ViewSettings defaults;
    return defaults;
}

}  // namespace notarix

#endif
