// nxdump: prints what the engine made of a MIDI file as one JSON object.
// Each file of this folder registers its options and dump steps; main runs them.
#ifndef TOOLS_NXDUMP_NXDUMP_H
#define TOOLS_NXDUMP_NXDUMP_H

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKMidiStaff;
class CMidiStreamEx;

class CKBaseTrack;
class CKScoreNoteLine;

namespace nxdump {

struct DumpContext {
    bool hasFile = false;
    std::string file;
    std::vector<unsigned char> bytes;  // the whole file, when one was given
    Json::Value root{Json::objectValue};
    Json::Value calls{Json::arrayValue};
    std::string error;  // set by a step that fails: exit status 1
    // MIDI dump choices.
    bool includeRap = false;  // run the time pass again with RAP tracks filed
    bool noEvents = false;    // leave out the event arrays and the event lists
    std::string writePath;    // write the loaded stream here
    int loadMode = 3;         // CMidiStreamEx::Load mode; 3 is the main program's
    std::shared_ptr<CMidiStreamEx> stream;  // the loaded file, for later steps
    std::shared_ptr<CKMidiStaff> staff;      // the score built from it; see LoadedStaff
    bool staffTried = false;
    std::string loadError;  // "cannot load FILE: reason" when the score could not be built
};

// An option with a fixed number of arguments; options run in command-line order.
struct OptionSpec {
    std::string name;
    int argCount = 0;
    std::string help;  // e.g. "DIR"
    std::function<bool(DumpContext&, const std::vector<std::string>&, std::string* error)> run;
};

// A step of the dump; steps run by ascending order after every option.
struct DumpStep {
    int order = 0;
    std::function<bool(DumpContext&)> run;  // false stops the dump with ctx.error
};

bool RegisterOption(OptionSpec option);

// "cannot load FILE: reason" for a staff whose load of the context's stream failed.
std::string LoadFailure(const DumpContext& ctx, const CKMidiStaff& staff);

// The score of the loaded file, built (with its notation) on the first call and shared by
// every later step; null without a file or when the load fails. prepare, when given, sees the
// new staff before the load on that first call.
CKMidiStaff* LoadedStaff(DumpContext& ctx, const std::function<void(CKMidiStaff&)>& prepare = nullptr);

// A note line with its entries, as --notation and --edit print it.
Json::Value NoteLineJson(const CKBaseTrack& track, const CKScoreNoteLine& line);
bool RegisterStep(DumpStep step);

// Records an NX_ call and its result under "calls".
void RecordCall(DumpContext& ctx, const std::string& function, const Json::Value& args,
                const Json::Value& result);

// Keeps valid UTF-8 sequences and turns every other byte into U+FFFD.
std::string ValidUtf8(const std::string& text);

// Upper-case hex of a byte range.
std::string HexBytes(const unsigned char* data, size_t size);

// Parses an int option argument; false when it is not a whole number.
bool ParseInt(const std::string& text, int* value);

// View choices of --view-style, --note-scale and --title that the layout dump applies.
struct ViewChoices {
    int viewStyle = 0;  // note-name mode
    int noteScale = 1;  // 2: movable do
    bool titleGiven = false;
    std::string title;  // replaces the song title
};
ViewChoices& View();

}  // namespace nxdump

#endif
