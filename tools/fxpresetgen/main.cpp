// fxpresetgen OUT_DIR: writes the effect preset tree the program ships (Master and Mic preset
// files and the microphone's last-effect file) from the sound engine's built-in programs.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "platform/sound/effect_params.h"
#include "platform/sound/effect_programs.h"

namespace {

using sonteq::EffectProgram;

// Turns an engine parameter name into a legal XML attribute name: spaces and slashes become
// underscores and brackets vanish, so "Gain (dB)" gives "Gain_dB".
std::string AttributeName(const std::string& engineName) {
    std::string name;
    for (char c : engineName) {
        if (c == ' ' || c == '/') name += '_';
        else if (c != '(' && c != ')') name += c;
    }
    // An XML name may not begin with a digit, so "1/3 Oct" becomes "_1_3_Oct".
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(0, "_");
    return name;
}

// Pairs values with parameters by position and stops at the shorter list, so surplus values are
// dropped and parameters without a value get no attribute.
void AddValues(TiXmlElement* element, int effect, const std::vector<float>& values) {
    const std::vector<sonteq::ParamDef>& params = sonteq::ParamsOf(sonteq::KindOf(effect));
    for (size_t i = 0; i < params.size() && i < values.size(); ++i) {
        char text[32];
        // %g keeps six significant digits and drops trailing zeros: the float 0.295f, not exact in
        // binary, is written as "0.295".
        std::snprintf(text, sizeof text, "%g", static_cast<double>(values[i]));
        element->SetAttribute(AttributeName(params[i].name).c_str(), text);
    }
}

bool Save(TiXmlDocument& doc, const std::filesystem::path& path) {
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = doc.SaveFile(file);
    // Closing comes first so that it also happens after a failed save; buffered data may reach the
    // disk only here, so its result counts too.
    return std::fclose(file) == 0 && ok;
}

bool WritePresets(int effect, const std::filesystem::path& path) {
    TiXmlDocument doc;
    for (const EffectProgram& program : sonteq::BuiltinPrograms(effect)) {
        TiXmlElement element("Program");
        element.SetAttribute("name", program.name.c_str());
        AddValues(&element, effect, program.values);
        // TinyXML inserts a copy of the element, so the attributes have to be set before this call
        // and the local element may go out of scope after it.
        doc.InsertEndChild(element);
    }
    return Save(doc, path);
}

// The microphone stage starts with its equaliser and compressor on their first program but
// switched off, and its reverb-and-delay on, a little drier than any of its programs.
bool WriteMicLastEffect(const std::filesystem::path& path) {
    TiXmlDocument doc;
    // Adds one effect's element to the document. Bypass 1 means switched off and 0 in use;
    // ValidComp is left out entirely when not asked for, rather than written as 0.
    auto entry = [&doc](const char* tag, int effect, int bypass, bool validComp, std::vector<float> values) {
        TiXmlElement element(tag);
        element.SetAttribute("name", "Mic");
        element.SetAttribute("Bypass", bypass);
        if (validComp) element.SetAttribute("ValidComp", 1);
        AddValues(&element, effect, values);
        doc.InsertEndChild(element);
    };
    entry("EQ", sonteq::kMicEq, 1, false, sonteq::BuiltinPrograms(sonteq::kMicEq)[0].values);
    entry("Compressor", sonteq::kMicCompressor, 1, true, sonteq::BuiltinPrograms(sonteq::kMicCompressor)[0].values);
    // A copy of the second program's values, so the change below does not touch the built-in
    // program.
    std::vector<float> reverbDelay = sonteq::BuiltinPrograms(sonteq::kMicReverbDelay)[1].values;
    // A zero-based position in the effect's value list, so that list needs at least 20 entries. It
    // has to follow any change to the order of the engine's parameters.
    const size_t kWet = 19;
    reverbDelay[kWet] = 0.295f;
    entry("MicReverbDelay", sonteq::kMicReverbDelay, 0, false, reverbDelay);
    return Save(doc, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fxpresetgen OUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    // Folders that already exist are no error. A folder that cannot be made is not reported here
    // but shows up when Save fails to open a file in it.
    std::error_code ec;
    fs::create_directories(root / "Master", ec);
    fs::create_directories(root / "Mic", ec);
    const struct {
        int effect;
        const char* file;
    } files[] = {{sonteq::kMasterEq, "Master/EQ.preset"},       {sonteq::kMasterCompressor, "Master/Compressor.preset"},
                 {sonteq::kMasterReverb, "Master/Reverb.preset"}, {sonteq::kMicEq, "Mic/EQ.preset"},
                 {sonteq::kMicCompressor, "Mic/Compressor.preset"}, {sonteq::kMicDelay, "Mic/Delay.preset"},
                 {sonteq::kMicReverbDelay, "Mic/MicReverbDelay.preset"}};
    bool ok = true;
    // The write stands left of && so that it runs even after an earlier failure: one bad file does
    // not keep the others from being written, yet the exit code still becomes 1.
    for (const auto& f : files) ok = WritePresets(f.effect, root / f.file) && ok;
    ok = WriteMicLastEffect(root / "Mic/last_effect.ini") && ok;
    if (!ok) std::fprintf(stderr, "fxpresetgen: could not write below %s\n", argv[1]);
    return ok ? 0 : 1;
}
