/*
 * Turns a JSON description of kernel streaming devices into a KsDeviceSet. The text comes from the
 * file named by KSIM_CONFIG or from a built-in set, and a Reader walks it from devices through
 * interfaces and pins down to ranges. Problems are gathered in the Reader's ok flag rather than
 * thrown, and one of them empties the whole set. CurrentKsDeviceSet ties this together: it fetches
 * the text on each call but parses it again only when it has changed.
 */
#include "platform/ks/device_set.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <sstream>

#include "platform/ks/ks.h"
#include "platform/win/debug_output.h"

namespace winplat {
namespace {

// Used when KSIM_CONFIG is unset or empty. The raw string leaves backslashes to the JSON reader,
// so "\\\\?\\pci" in this text becomes \\?\pci in the path. It has to pass the same checks as a
// text from a file, since it goes through the same parser.
const char kBuiltInSet[] = R"set({"devices": [
 {"friendlyName": "Talvern HDA Audio", "deviceDesc": "High Definition Audio Controller",
  "hardwareId": "PCI\\VEN_1234&DEV_0001", "enumerator": "PCI", "mfg": "Talvern", "service": "TalvernHda",
  "location": "PCI bus 0, device 27, function 0",
  "interfaces": [
   {"path": "\\\\?\\pci#ven_1234&dev_0001#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave",
    "friendlyName": "Talvern HDA Audio", "aliases": ["render", "capture"], "topology": ["dac", "adc"],
    "pins": [
     {"name": "Speakers", "dataflow": "render", "instances": [4, 0], "sink": "wav:talvern-speakers.wav",
      "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 48000}]},
     {"name": "Line In", "dataflow": "capture", "instances": [1, 0], "source": "tone:440",
      "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 48000}]},
     {"communication": "none", "dataflow": "capture", "ranges": []}]}]},
 {"friendlyName": "Orlen Speakers", "hardwareId": "HDAUDIO\\FUNC_01&VEN_4321&DEV_0002",
  "enumerator": "HDAUDIO", "mfg": "Orlen", "service": "OrlenRt",
  "interfaces": [
   {"path": "\\\\?\\hdaudio#func_01&ven_4321&dev_0002#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\rtwave",
    "friendlyName": "Orlen Speakers", "aliases": ["render", "realtime"], "topology": ["dac"],
    "pins": [
     {"name": "Speakers", "dataflow": "render", "instances": [1, 0], "interfaces": [1], "sink": "wav:orlen-speakers.wav",
      "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 96000}]}]}]},
 {"friendlyName": "USB Audio Device", "hardwareId": "USB\\VID_0D8C&PID_0014", "enumerator": "USB",
  "mfg": "(Generic USB Audio)", "service": "usbaudio", "location": "Desk Headset",
  "interfaces": [
   {"path": "\\\\?\\usb#vid_0d8c&pid_0014#5&1&0&1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global",
    "friendlyName": "USB Audio Device", "aliases": ["render", "capture"], "topology": ["dac", "adc"],
    "pins": [
     {"name": "Speakers", "dataflow": "render", "instances": [1, 0], "sink": "wav:usb-speakers.wav",
      "ranges": [{"channels": 2, "minBits": 16, "maxBits": 16, "minRate": 44100, "maxRate": 48000}]},
     {"name": "Microphone", "dataflow": "capture", "instances": [1, 0], "source": "tone:1000",
      "ranges": [{"channels": 1, "minBits": 16, "maxBits": 16, "minRate": 44100, "maxRate": 48000}]}]}]}
]})set";

// Reading goes on after a failure with fallback values, so the functions below always return
// something usable. Whoever uses the result must look at ok at the end.
struct Reader {
    std::string where;
    bool ok = true;

    // Reports the first failure only; later ones are often just consequences of it.
    void Fail(const std::string& what) {
        if (ok) ReportDebugLine("ks device set: " + where + ": " + what);
        ok = false;
    }

    // Unknown keys are most likely typing errors in a test's set: worth a line, not a failure.
    void Known(const Json::Value& object, std::initializer_list<const char*> keys) {
        for (const std::string& name : object.getMemberNames()) {
            bool known = false;
            for (const char* key : keys) known = known || name == key;
            if (!known) ReportDebugLine("ks device set: " + where + ": unknown key \"" + name + "\" ignored");
        }
    }

    // A missing key and an explicit null both give nullopt, which stays distinct from an empty
    // text. Another type also gives nullopt but marks the set as failed.
    std::optional<std::string> Text(const Json::Value& object, const char* key) {
        const Json::Value& value = object[key];
        if (value.isNull()) return std::nullopt;
        if (!value.isString()) {
            Fail(std::string(key) + " is not a text");
            return std::nullopt;
        }
        return value.asString();
    }

    // Null or missing keeps the fallback. A value of -1 is shorthand for 0xFFFFFFFF and must be
    // tested before isUInt, which refuses negative numbers; -2 therefore fails.
    uint32_t Number(const Json::Value& value, uint32_t fallback, const char* key) {
        if (value.isNull()) return fallback;
        if (value.isInt() && value.asInt() == -1) return 0xFFFFFFFFu;
        if (!value.isUInt()) {
            Fail(std::string(key) + " is not a 32-bit number");
            return fallback;
        }
        return value.asUInt();
    }

    bool Flag(const Json::Value& object, const char* key) {
        const Json::Value& value = object[key];
        if (value.isNull()) return false;
        if (!value.isBool()) Fail(std::string(key) + " is not true or false");
        return value.isBool() && value.asBool();
    }

    // A missing list reads as empty. Items that are not texts fail the set, while the rest are
    // still collected.
    std::vector<std::string> Texts(const Json::Value& object, const char* key) {
        std::vector<std::string> texts;
        const Json::Value& value = object[key];
        if (value.isNull()) return texts;
        if (!value.isArray()) {
            Fail(std::string(key) + " is not a list");
            return texts;
        }
        for (const Json::Value& item : value) {
            if (item.isString()) texts.push_back(item.asString());
            else Fail(std::string(key) + " holds a value that is not a text");
        }
        return texts;
    }

    // Reads two optional objects that map names to numbers, for pins and interfaces alike. The
    // names are taken as they are, so a misspelt one is not reported here.
    KsFaults Faults(const Json::Value& object) {
        KsFaults faults;
        for (const char* key : {"cut", "count"}) {
            const Json::Value& value = object[key];
            if (value.isNull()) continue;
            if (!value.isObject()) {
                Fail(std::string(key) + " is not an object");
                continue;
            }
            // The second letter tells the keys apart: "cut" has a u there and "count" an o.
            // Another key in the loop would need a different test.
            auto& into = key[1] == 'u' ? faults.cut : faults.count;
            for (const std::string& name : value.getMemberNames()) into[name] = Number(value[name], 0, key);
        }
        return faults;
    }

    // Fields left out keep the defaults of KsRange, because each current value is passed as its
    // own fallback. Minimum and maximum are not compared with each other.
    KsRange Range(const Json::Value& value) {
        KsRange range;
        if (!value.isObject()) {
            Fail("a range is not an object");
            return range;
        }
        Known(value, {"channels", "minBits", "maxBits", "minRate", "maxRate", "subFormat"});
        range.channels = Number(value["channels"], range.channels, "channels");
        range.minBits = Number(value["minBits"], range.minBits, "minBits");
        range.maxBits = Number(value["maxBits"], range.maxBits, "maxBits");
        range.minRate = Number(value["minRate"], range.minRate, "minRate");
        range.maxRate = Number(value["maxRate"], range.maxRate, "maxRate");
        std::string sub = Text(value, "subFormat").value_or("pcm");
        if (sub != "pcm" && sub != "none") Fail("subFormat is neither \"pcm\" nor \"none\"");
        // An unknown text also counts as pcm here, but it has already failed the set.
        range.pcm = sub != "none";
        return range;
    }

    // Starts from the defaults of KsPin and overwrites what the text gives. Errors deep inside a
    // pin do not stop the reading of its other fields.
    KsPin Pin(const Json::Value& value) {
        KsPin pin;
        if (!value.isObject()) {
            Fail("a pin is not an object");
            return pin;
        }
        // A key that is read below or by ReadStreamRules has to be listed here too, or a valid set
        // draws an "ignored" line.
        Known(value, {"communication", "name", "instances", "interfaces", "mediums", "dataflow", "ranges",
                      "refuses44100Test", "cut", "count", "accept", "source", "sink", "refuseRates", "stallAfter",
                      "lateMs", "removeAfter"});
        static const std::map<std::string, uint32_t> communications = {
            {"none", 0}, {"sink", 1}, {"source", 2}, {"both", 3}, {"bridge", 4}};
        // May be a name or a number: "both" and 3 mean the same. Numbers are not checked against
        // the table, so a test can use a value that has no name.
        const Json::Value& communication = value["communication"];
        if (communication.isString()) {
            auto found = communications.find(communication.asString());
            if (found == communications.end()) Fail("unknown communication");
            else pin.communication = found->second;
        } else {
            pin.communication = Number(communication, pin.communication, "communication");
        }
        pin.name = Text(value, "name");
        const Json::Value& instances = value["instances"];
        if (!instances.isNull()) {
            // A pair such as [4, 0] means 4 possible and 0 current. A null in either place keeps
            // that default, and -1 gives 0xFFFFFFFF.
            if (instances.isArray() && instances.size() == 2) {
                pin.possible = Number(instances[0], pin.possible, "instances");
                pin.current = Number(instances[1], pin.current, "instances");
            } else {
                Fail("instances is not [possible, current]");
            }
        }
        const Json::Value& interfaces = value["interfaces"];
        if (!interfaces.isNull()) {
            // A given list replaces the default instead of adding to it, so an empty list leaves
            // the pin with no interfaces, while a missing key keeps the default.
            pin.interfaces.clear();
            if (!interfaces.isArray()) Fail("interfaces is not a list");
            else for (const Json::Value& id : interfaces) pin.interfaces.push_back(Number(id, 0, "interfaces"));
        }
        // Checked for null first, because Texts returns an empty list for a missing key and would
        // wipe the default.
        if (!value["mediums"].isNull()) pin.mediums = Texts(value, "mediums");
        std::string flow = Text(value, "dataflow").value_or("render");
        if (flow != "render" && flow != "capture") Fail("dataflow is neither \"render\" nor \"capture\"");
        // The direction is seen from the filter: a render pin takes data in and a capture pin
        // gives data out. A missing dataflow means render.
        pin.dataflow = flow == "capture" ? win::KSPIN_DATAFLOW_OUT : win::KSPIN_DATAFLOW_IN;
        const Json::Value& ranges = value["ranges"];
        if (ranges.isArray()) {
            for (const Json::Value& range : ranges) pin.ranges.push_back(Range(range));
        } else if (!ranges.isNull()) {
            Fail("ranges is not a list");
        }
        pin.refuses44100Test = Flag(value, "refuses44100Test");
        pin.faults = Faults(value);
        // Gives back a problem text, if there is one, instead of using the Reader, so it is passed
        // to Fail here.
        if (auto problem = ReadStreamRules(value, pin.stream)) Fail(*problem);
        return pin;
    }

    // Accepts the two short names or the text of any GUID. Other text fails the set.
    win::GUID NodeType(const std::string& text) {
        if (text == "adc") return win::KSNODETYPE_ADC;
        if (text == "dac") return win::KSNODETYPE_DAC;
        win::GUID guid{};
        if (!ParseGuidText(text, &guid)) Fail("topology node \"" + text + "\" is no identifier");
        return guid;
    }

    KsInterface Interface(const Json::Value& value) {
        KsInterface interface;
        if (!value.isObject()) {
            Fail("an interface is not an object");
            return interface;
        }
        Known(value, {"path", "friendlyName", "aliases", "removed", "openFails", "topology", "pins", "cut", "count"});
        interface.path = Text(value, "path").value_or("");
        // The path is the one required field: missing, null and empty are all refused. Whether two
        // interfaces share a path is not checked.
        if (interface.path.empty()) Fail("an interface has no path");
        interface.friendlyName = Text(value, "friendlyName");
        interface.aliases = Texts(value, "aliases");
        // The aliases stay texts in the result, so a misspelling is caught here rather than going
        // unnoticed later.
        for (const std::string& alias : interface.aliases) {
            if (alias != "render" && alias != "capture" && alias != "realtime") Fail("unknown alias \"" + alias + "\"");
        }
        interface.removed = Flag(value, "removed");
        interface.openFails = Flag(value, "openFails");
        for (const std::string& node : Texts(value, "topology")) interface.topology.push_back(NodeType(node));
        const Json::Value& pins = value["pins"];
        if (pins.isArray()) {
            for (const Json::Value& pin : pins) interface.pins.push_back(Pin(pin));
        } else if (!pins.isNull()) {
            Fail("pins is not a list");
        }
        interface.faults = Faults(value);
        return interface;
    }

    // The texts stay optional, so a device can lack a property altogether, which differs from
    // having an empty one. No field is required, and a device without interfaces is accepted.
    KsDevice Device(const Json::Value& value) {
        KsDevice device;
        if (!value.isObject()) {
            Fail("a device is not an object");
            return device;
        }
        Known(value, {"friendlyName", "deviceDesc", "hardwareId", "enumerator", "mfg", "service", "location",
                      "interfaces"});
        device.friendlyName = Text(value, "friendlyName");
        device.deviceDesc = Text(value, "deviceDesc");
        device.hardwareId = Text(value, "hardwareId");
        device.enumerator = Text(value, "enumerator");
        device.mfg = Text(value, "mfg");
        device.service = Text(value, "service");
        device.location = Text(value, "location");
        const Json::Value& interfaces = value["interfaces"];
        if (interfaces.isArray()) {
            for (const Json::Value& interface : interfaces) device.interfaces.push_back(Interface(interface));
        } else if (!interfaces.isNull()) {
            Fail("interfaces is not a list");
        }
        return device;
    }
};

}  // namespace

// The text has static storage, so the pointer stays valid and the caller must not free it.
const char* BuiltInKsDeviceSet() { return kBuiltInSet; }

// Never returns null: a text that cannot be used gives a set without devices, and the reason goes
// to the debug output.
std::shared_ptr<const KsDeviceSet> ParseKsDeviceSet(const std::string& text) {
    Reader reader;
    reader.where = "set";
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(text);
    auto set = std::make_shared<KsDeviceSet>();
    // The order matters, because looking up "devices" is allowed only once the root is known to be
    // an object.
    if (!Json::parseFromStream(builder, stream, &root, &errors) || !root.isObject() || !root["devices"].isArray()) {
        reader.Fail("not a JSON object with a \"devices\" list");
        return set;
    }
    for (const Json::Value& device : root["devices"]) set->devices.push_back(reader.Device(device));
    // All or nothing: one wrong value in one pin drops every device, so a test does not run on a
    // half-read set.
    if (!reader.ok) set->devices.clear();
    return set;
}

// A file that cannot be read gives a valid text with no devices, not the built-in set, so a wrong
// path shows up as missing devices. An empty file gives an empty text, which ParseKsDeviceSet then
// refuses.
std::string KsDeviceSetText() {
    const char* path = std::getenv("KSIM_CONFIG");
    if (path == nullptr || *path == 0) return kBuiltInSet;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ReportDebugLine(std::string("ks device set: cannot read ") + path);
        return "{\"devices\": []}";
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets are shared and constant, so a caller that holds an older one can go on using it after a
// newer text has replaced it here.
std::shared_ptr<const KsDeviceSet> CurrentKsDeviceSet() {
    // Every filter open asks again; the last text's set is kept while the text stays the same.
    static std::mutex lock;
    static std::string lastText;
    static std::shared_ptr<const KsDeviceSet> lastSet;
    // Fetched before the lock is taken, so reading the file does not hold up other callers. A
    // change to the variable or the file takes effect at the next call.
    std::string text = KsDeviceSetText();
    std::lock_guard<std::mutex> hold(lock);
    // The null check makes the first call parse even if the text is empty, as lastText starts out.
    // A refused text is kept too, so its problem is reported once and not at every call.
    if (!lastSet || text != lastText) {
        lastSet = ParseKsDeviceSet(text);
        // Moved only after parsing, which still needs the text.
        lastText = std::move(text);
    }
    return lastSet;
}

}  // namespace winplat
