// What nxprint does with one song: load it and print it as the main program does.
#ifndef TOOLS_NXPRINT_PRINT_JOB_H
#define TOOLS_NXPRINT_PRINT_JOB_H

#include <optional>
#include <string>
#include <vector>

namespace nxprint {

struct PrintJob {
    std::string in;   // MIDI file, UTF-8
    std::string out;  // PDF file, UTF-8
    bool piano = false;
    int page = -1;  // -1 every page, else one 0-based page
    std::optional<std::u16string> lyrics;
    std::optional<int> viewMode;  // a staff view mode of the engine instead of the piano staves
    bool all = false;             // every track that has notes
    int keyShift = 0;             // semitones the key control moves the song, -12 to 12
    std::string locale;           // the machine's message locale ("ko_KR.UTF-8"); labels the credits
};

// The message locale the environment names: LC_ALL, else LC_MESSAGES, else LANG; empty when none.
std::string MessageLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The engine's lyric language (NX_SetLyricLang) for a locale: Korean, Chinese or Japanese by its
// language code, English for any other, C, POSIX or none.
int LyricLanguage(const std::string& locale);

struct ShownStaff {
    std::string name;
    std::string clef;  // "treble", "bass", "low bass", "percussion", "tab"
};

// The staves the engine shows now, top to bottom.
std::vector<ShownStaff> ShownStaves();

struct PrintResult {
    bool loaded = false;
    int key = 0;  // with a key shift, the upper staff's first key signature, sharps positive
    std::string loadError;  // why the load failed (NX_GetLoadErrorText)
    // A damaged file printed with what was read (NX_GetLoadDamage): its tracks read, of those
    // its header names; 0 read for a whole file.
    int damagedTracksRead = 0;
    int damagedTracksNamed = 0;
    std::string refused;    // why the song was not printed as asked; empty when it was
    int pages = 0;  // 0 when no PDF was written
    std::string writeError;  // why the PDF was not written ("permission denied"); empty when it was
    int measures = 0;
    int totalMs = 0;
    std::vector<ShownStaff> staves;  // top to bottom
};

// The main program's print arguments after the view mode: style1, style2, staffStyle1,
// staffStyle2, flag, value.
inline constexpr int kPrintStyle[6] = {0, 1, 1, 3, 1, 1};

// The steps of a print job, in the order RunPrintJob takes them.
// Needs an engine: loads the job's song as the main program does; false when it does not load.
// Screen layouts wait from the load on (the engine is ended after the job).
bool LoadSong(const PrintJob& job);
// Shows the staves the job asks for and answers the view mode to print with; empty when the
// engine cannot show them.
std::optional<int> ShowStaves(const PrintJob& job);
// The main program's print font sizes and margins, the job's piano mode and its credit labels'
// language.
void SetPrintDefaults(const PrintJob& job);

// Needs an engine (NX_Init): loads the song, sets the main program's print defaults and prints
// with the printer's fonts measuring both the page breaks and the pages.
PrintResult RunPrintJob(const PrintJob& job);

}  // namespace nxprint

#endif
