/*
 * Supplies Qt font families by engine font index and makes the score's fonts available to Qt.
 * Registering the font files also installs the substitutions, while the index table is filled
 * separately from the engine and reads as empty strings until then.
 */
#include "views/font_faces.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

#include "notarix.h"
#include "base/app_globals.h"

QString fontFaceTable[kFontFaceCount];

namespace {

constexpr int kFaceBytes = 520;
const char* const kNotationFace = "GLYVANT VirellanPiano";

// The face is UTF-16 because some names are Korean; the families are plain Latin-1.
struct FaceSubstitution {
    const char16_t* face;
    const char* families;  // comma separated, preferred first
};

// TAENMR.TTF ships as a copy of NanumGothic, so the lyric face always finds it.
constexpr FaceSubstitution kFaceSubstitutions[] = {
    {u"태 나무", "NanumGothic"},
    {u"나눔고딕", "NanumGothic"},
    {u"Gulim", "NanumGothic"},
    {u"Malgun Gothic", "NanumGothic,Liberation Sans"},
    {u"Batang", "NanumMyeongjo,Liberation Serif"},
    {u"MS Gothic", "NanumGothic"},
    {u"MS Gothic,BoldItalic", "NanumGothic"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Arial", "Liberation Sans"},
};

}  // namespace

const QString& fontFaceName(int index) { return fontFaceTable[std::clamp(index, 0, kFontFaceCount - 1)]; }

void installFaceSubstitutions() {
    // The comma list becomes an ordered fallback list, so "NanumGothic,Liberation Sans" tries
    // NanumGothic first.
    for (const FaceSubstitution& s : kFaceSubstitutions)
        QFont::insertSubstitutions(QString::fromUtf16(s.face), QString::fromLatin1(s.families).split(','));
}

void registerScoreFonts() {
    QFontDatabase::addApplicationFont(appFolderPath + "/ttf/TAENMR.TTF");
    QFontDatabase::addApplicationFont(appFolderPath + "/ttf/GLYVANTA.ttf");
    installFaceSubstitutions();
}

int loadFontFaceTable() {
    char name[kFaceBytes] = {};
    char path[kFaceBytes] = {};
    NX_GetFontInfoStrs(0, name, kFaceBytes, path, kFaceBytes);
    fontFaceTable[0] = QString::fromLatin1(kNotationFace);
    for (int index = 1; index < kFontFaceCount; ++index) {
        // Emptied on each pass, so that a call that writes nothing leaves an empty entry and not
        // the previous face's name.
        name[0] = '\0';
        NX_GetFontInfoStrs(index, name, kFaceBytes, nullptr, 0);
        // fromUtf8 reads up to the terminator, so one is forced at the end of the buffer.
        name[kFaceBytes - 1] = '\0';
        fontFaceTable[index] = QString::fromUtf8(name);
    }
    return 0;
}
