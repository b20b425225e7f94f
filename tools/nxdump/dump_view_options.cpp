// --view-style N, --note-scale N, --piano-mode and --title T: what the page drawing shows.
#include <string>
#include <vector>

#include "engine/settings.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {

// The choices are a local static, built on the first call, so the option handlers that write them
// and the dump that reads them share one object whatever the start-up order of the files.
ViewChoices& View() {
    static ViewChoices choices;
    return choices;
}

namespace {

// args[0] exists because main checks the argument count before it runs an option. On bad input the
// value keeps its old setting, and false makes main print the error and exit with 2.
bool IntChoice(const std::vector<std::string>& args, int* value, std::string* error) {
    if (ParseInt(args[0], value)) return true;
    *error = "not a number: " + args[0];
    return false;
}

// The process-wide values that NX_SetPianoMode(1) sets.
void UsePianoMode() {
    // These are the same settings that LoadedStaff hands to the staff. Options run before the
    // steps, so the values are in place when the score is built.
    notarix::ViewSettings& s = notarix::Settings();
    s.chordLetterSpacing = 1.2;
    s.pianoMode = true;
    s.headerMetronome = false;
    s.headerCredits = false;
    s.headerKeyLine = false;
    s.pianoTopMargin = 25;
    s.pianoScore = true;
}

const bool registered = [] {
    RegisterOption({"--view-style", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return IntChoice(args, &View().viewStyle, error);
                    }});
    RegisterOption({"--note-scale", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return IntChoice(args, &View().noteScale, error);
                    }});
    RegisterOption({"--piano-mode", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        UsePianoMode();
                        return true;
                    }});
    RegisterOption({"--title", 1, "T", [](DumpContext&, const std::vector<std::string>& args, std::string*) {
                        // The separate flag makes an empty title, given as --title "", count as a
                        // choice.
                        View().titleGiven = true;
                        View().title = args[0];
                        return true;
                    }});
    return true;
}();

}  // namespace
}  // namespace nxdump
