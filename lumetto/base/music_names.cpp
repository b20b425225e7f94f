/*
 * Looks up key and note names in constant tables, one set for each language with its own names. A
 * key signature plus 7 is the column in both the major and the minor tables; a pitch class is the
 * index into the pitch tables. Values outside the tables give an empty string, and languages
 * without a case of their own get the English names.
 */
#include "base/music_names.h"

#include <QLocale>

namespace {

// By key signature, seven flats to seven sharps.
const char* const kEnglishMajor[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                       "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
// Each column holds the relative minor of the major key in the same column: column 4, three flats,
// is Eb above and Cm here. The two tables must keep the same order.
const char* const kEnglishMinor[15] = {"Abm", "Ebm", "Bbm", "Fm",  "Cm",  "Gm",  "Dm", "Am",
                                       "Em",  "Bm",  "F#m", "C#m", "G#m", "D#m", "A#m"};
const char* const kFrenchMajor[15] = {"Do♭", "Sol♭", "Ré♭", "La♭", "Mi♭", "Si♭", "Fa", "Do",
                                      "Sol", "Ré",   "La",  "Mi",  "Si",  "Fa♯", "Do♯"};
// The names stand without a mode, which keyNameText appends; the English minor table carries its
// "m" itself.
const char* const kFrenchMinor[15] = {"La♭", "Mi♭", "Si♭", "Fa",  "Do",  "Sol", "Ré", "La",
                                      "Mi",  "Si",  "Fa♯", "Do♯", "Sol♯", "Ré♯", "La♯"};
// Korean keys: 다 라 마 바 사 가 나 for C to B, 올림 sharp, 내림 flat.
const char* const kKoreanMajor[15] = {"내림다", "내림사", "내림라", "내림가", "내림마", "내림나", "바", "다",
                                      "사",     "라",     "가",     "마",     "나",     "올림바", "올림다"};
const char* const kKoreanMinor[15] = {"내림가", "내림마", "내림나", "바",     "다",     "사",     "라", "가",
                                      "마",     "나",     "올림바", "올림다", "올림사", "올림라", "올림가"};
const char* const kChineseMajor[15] = {"降C", "降G", "降D", "降A", "降E", "降B", "F", "C",
                                       "G",   "D",   "A",   "E",   "B",   "升F", "升C"};
// Minor keys are in small letters, major keys in capitals.
const char* const kChineseMinor[15] = {"降a", "降e", "降b", "f",  "c",  "g",  "d", "a",
                                       "e",   "b",   "升f", "升c", "升g", "升d", "升a"};

// Black keys are named as sharps only, since a pitch class alone does not tell which signature it
// belongs to.
const char* const kEnglishPitches[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kFrenchPitches[12] = {"Do", "Do♯", "Ré", "Ré♯", "Mi", "Fa", "Fa♯", "Sol", "Sol♯", "La", "La♯", "Si"};
const char* const kKoreanPitches[12] = {"도", "도♯", "레", "레♯", "미", "파", "파♯", "솔", "솔♯", "라", "라♯", "시"};

}  // namespace

QString keyNameText(int key, bool minor, int language) {
    if (key < -7 || key > 7) return QString();
    // Three flats, -3, become column 4: "Mi♭ majeur" in French, or "Do mineur" when minor is set.
    const int i = key + 7;
    switch (language) {
        case QLocale::French:
            return QString::fromUtf8((minor ? kFrenchMinor : kFrenchMajor)[i]) +
                   QString::fromUtf8(minor ? " mineur" : " majeur");
        case QLocale::Korean:
            return QString::fromUtf8((minor ? kKoreanMinor : kKoreanMajor)[i]) +
                   QString::fromUtf8(minor ? "단조" : "장조");
        case QLocale::Chinese:
            return QString::fromUtf8((minor ? kChineseMinor : kChineseMajor)[i]) +
                   QString::fromUtf8(minor ? "小调" : "大调");
        // The English tables are plain ASCII, so Latin-1 reads them unchanged; the other tables
        // hold UTF-8 and need fromUtf8.
        default: return QString::fromLatin1((minor ? kEnglishMinor : kEnglishMajor)[i]);
    }
}

QString pitchClassName(int pitch, int language) {
    if (pitch < 0 || pitch > 11) return QString();
    switch (language) {
        case QLocale::French: return QString::fromUtf8(kFrenchPitches[pitch]);
        case QLocale::Korean: return QString::fromUtf8(kKoreanPitches[pitch]);
        default: return QString::fromLatin1(kEnglishPitches[pitch]);
    }
}

QString octaveCName(int octave, int language) {
    // French octaves are numbered from one lower: middle C is do 3.
    if (language == QLocale::French) return pitchClassName(0, language) + QString::number(octave - 1);
    // Pitch 0 is within the table, so the name is never empty; the octave is appended without a
    // range check.
    return pitchClassName(0, language) + QString::number(octave);
}
