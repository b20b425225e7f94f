// dravik-config: the configuration program of the kernel-streaming driver. It creates the driver
// through COM as a configuration tool and, over its configuration interface, prints the device
// tree or reads, writes and rescans:
//   dravik-config tree | rescan | get DEV [IF [PIN]] FIELD | set DEV [IF [PIN]] FIELD VALUE
//   dravik-config panel [--script FILE]
// Prints one JSON object; panel runs the control panel with the script's actions (its own
// "close" lines are dropped) and prints the panel's model as one JSON line at the end. Exit codes: 0 done; 1 the driver refused; 2 usage; 3 no driver.
#include <json/writer.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dravik/com_server.h"
#include "dravik/driver_config.h"
#include "dravik/process_state.h"
#include "platform/asio/asio.h"
#include "tools/dravik-config/config_fields.h"

namespace {

using dravik::IDriverConfig;
using dravikconfig::FieldInfo;
using dravikconfig::FieldKind;
using dravikconfig::Level;

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDriver = 3;
constexpr int kMaxNodes = 4096;  // per level; the driver's tree is far smaller
// Bounds the search for a text's terminator, so a longer text is cut at this many bytes.
constexpr size_t kMaxText = 4096;
constexpr size_t kDetailPathOffset = 4;

std::string Render(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

// The longest format used here, "0x%08X", yields 10 characters and a terminator, which fits the 16
// bytes.
std::string Hex(const char* format, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A node position and the calls that reach its fields.
struct Node {
    // Decides which positions count: a Device node uses only device, an Interface node adds iface,
    // and a Pin node uses all three.
    Level level;
    int32_t device = 0, iface = 0, pin = 0;

    uint32_t Get(IDriverConfig* config, uint32_t field, uint32_t* value) const {
        switch (level) {
            case Level::Device: return config->GetDeviceValue(field, device, value, sizeof *value);
            case Level::Interface: return config->GetInterfaceValue(field, device, iface, value, sizeof *value);
            case Level::Pin: break;
        }
        return config->GetPinValue(field, device, iface, pin, value, sizeof *value);
    }
    uint32_t Set(IDriverConfig* config, uint32_t field, uint32_t value) const {
        switch (level) {
            case Level::Device: return config->SetDeviceValue(field, device, &value, sizeof value);
            case Level::Interface: return config->SetInterfaceValue(field, device, iface, &value, sizeof value);
            case Level::Pin: break;
        }
        return config->SetPinValue(field, device, iface, pin, &value, sizeof value);
    }
};

// The driver's texts live in its node arena below 4 GiB, in this process.
Json::Value TextAt(uint32_t address, size_t offset) {
    // Address 0 means the driver has no text here, and it shows as JSON null rather than as an
    // empty string.
    if (address == 0) return Json::Value();
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address)) + offset;
    // The bytes are copied into a string, so the JSON does not depend on the driver's memory after
    // the driver is released.
    return std::string(text, strnlen(text, kMaxText));
}

// The driver returns 32 bits for a field of whatever kind, and the kind decides how they read. A
// value of 31 becomes "0x0000001F" as Flags, "0000001F" as Key and 31 as Number, while Text and
// Path take it as an address in this process.
Json::Value FieldJson(const FieldInfo& field, uint32_t value) {
    switch (field.kind) {
        case FieldKind::Flags: return Hex("0x%08X", value);
        case FieldKind::Key: return Hex("%08X", value);
        case FieldKind::Text: return TextAt(value, 0);
        case FieldKind::Path: return TextAt(value, kDetailPathOffset);
        case FieldKind::Number: break;
    }
    return value;
}

// The node's fields as JSON, or null when the node does not exist.
Json::Value NodeJson(IDriverConfig* config, const Node& node, int number) {
    size_t count = 0;
    const FieldInfo* fields = dravikconfig::Fields(node.level, &count);
    Json::Value out(Json::objectValue);
    out["number"] = number;
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        // The loop counter doubles as the driver's field index. One refused read discards the
        // whole node, so a caller gets either a complete object or null, and TreeJson takes null
        // as the end of a list.
        if (node.Get(config, static_cast<uint32_t>(i), &value) != dravik::kConfigOk) return Json::Value();
        out[fields[i].name] = FieldJson(fields[i], value);
    }
    return out;
}

// Walks devices, interfaces and pins by counting up from 0 at each level until NodeJson returns
// null. Nodes must therefore be numbered without gaps: with two devices, numbers 0 and 1 are
// listed and the refusal of 2 ends the loop.
Json::Value TreeJson(IDriverConfig* config) {
    Json::Value devices(Json::arrayValue);
    for (int d = 0; d < kMaxNodes; ++d) {
        Json::Value device = NodeJson(config, Node{Level::Device, d}, d);
        if (device.isNull()) break;
        Json::Value interfaces(Json::arrayValue);
        for (int i = 0; i < kMaxNodes; ++i) {
            Json::Value iface = NodeJson(config, Node{Level::Interface, d, i}, i);
            if (iface.isNull()) break;
            Json::Value pins(Json::arrayValue);
            for (int p = 0; p < kMaxNodes; ++p) {
                Json::Value pin = NodeJson(config, Node{Level::Pin, d, i, p}, p);
                if (pin.isNull()) break;
                pins.append(pin);
            }
            // append stores a copy, so the pins have to be in place before the interface is
            // appended, and likewise the interfaces before the device.
            iface["pins"] = pins;
            interfaces.append(iface);
        }
        device["interfaces"] = interfaces;
        devices.append(device);
    }
    Json::Value out(Json::objectValue);
    out["devices"] = devices;
    return out;
}

// Accepts decimal, 0x hexadecimal and leading-zero octal within the given bounds, both included.
// The whole text must be used up, so "12a" fails, and *number is left alone on failure.
bool ParseNumber(const std::string& text, int64_t least, int64_t most, int64_t* number) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != 0 || value < least || value > most) return false;
    *number = value;
    return true;
}

// get/set arguments: DEV [IF [PIN]] FIELD [VALUE]; the count of positions gives the level.
bool ParseAccess(const std::vector<std::string>& args, bool set, Node* node, uint32_t* field, uint32_t* value) {
    // What remains after the command, the field and, for set, the value. "get 0 1 path" has 4
    // arguments and so 2 positions, which means an interface; "set 0 1 path 5" also gives 2. With
    // too few arguments the unsigned subtraction wraps, but the size test below rejects the list
    // before the result is used.
    size_t positions = args.size() - 2 - (set ? 1 : 0);
    if (args.size() < 3 + (set ? 1u : 0u) || positions < 1 || positions > 3) return false;
    int32_t numbers[3] = {};
    for (size_t i = 0; i < positions; ++i) {
        int64_t number = 0;
        if (!ParseNumber(args[1 + i], INT32_MIN, INT32_MAX, &number)) return false;
        numbers[i] = static_cast<int32_t>(number);
    }
    node->level = positions == 1 ? Level::Device : positions == 2 ? Level::Interface : Level::Pin;
    node->device = numbers[0];
    node->iface = numbers[1];
    node->pin = numbers[2];
    // The level has to be known first, since each level has its own table: "channels" is field 2
    // of a pin and no name at all for a device.
    if (!dravikconfig::FieldIndex(node->level, args[1 + positions], field)) return false;
    if (!set) return true;
    int64_t number = 0;
    // The range joins the signed and unsigned 32-bit ranges, so -1 and 0xFFFFFFFF are both
    // accepted and store the same bits.
    if (!ParseNumber(args.back(), INT32_MIN, UINT32_MAX, &number)) return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

const char kUsage[] =
    "usage: dravik-config tree | rescan | get DEV [IF [PIN]] FIELD | set DEV [IF [PIN]] FIELD VALUE | "
    "panel [--script FILE]";

// The panel's script: the user's actions, then a dump and the close.
bool PanelScript(const std::vector<std::string>& args, std::string* script) {
    std::string actions;
    if (args.size() == 3 && args[1] == "--script") {
        std::ifstream file(args[2]);
        if (!file) return false;
        std::string line;
        while (std::getline(file, line)) {
            // A close inside the script would end the panel before the dump appended below.
            // getline removes only the line feed, so a file with CRLF line ends still has its "\r"
            // here.
            if (line == "close" || line == "close\r") continue;
            actions += line + "\n";
        }
    } else if (args.size() != 1) {
        return false;
    }
    *script = actions + "dump\nclose\n";
    return true;
}

// A private file holding the script; empty when it could not be written.
std::string WriteScriptFile(const std::string& script) {
    // mkstemp replaces the six X characters in place and creates the file for this user alone. The
    // caller owns the returned path and has to unlink it.
    char path[] = "/tmp/dravik-panel-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    // A short write counts as failure, because a script cut off before its "close" would not end
    // the panel.
    bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(fd);
    if (!written) {
        unlink(path);
        return {};
    }
    return path;
}

// Carries out one command and returns the exit code. The driver's own result goes into the JSON in
// hexadecimal even when it refused, so a caller can tell the refusals apart behind the single exit
// code 1.
int Run(IDriverConfig* config, const std::vector<std::string>& args, Json::Value* out) {
    const std::string& command = args[0];
    if (command == "tree" && args.size() == 1) {
        *out = TreeJson(config);
        return kExitOk;
    }
    uint32_t result = 0;
    if (command == "rescan" && args.size() == 1) {
        result = config->Rescan();
    } else if (command == "get" || command == "set") {
        Node node{Level::Device};
        uint32_t field = 0, value = 0;
        bool set = command == "set";
        // Arguments are checked in full before the driver is called, so a mistyped set changes
        // nothing.
        if (!ParseAccess(args, set, &node, &field, &value)) return kExitUsage;
        result = set ? node.Set(config, field, value) : node.Get(config, field, &value);
        (*out)["value"] = value;
    } else {
        return kExitUsage;
    }
    (*out)["result"] = Hex("0x%08X", result);
    return result == dravik::kConfigOk ? kExitOk : kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Json::Value out(Json::objectValue);
    std::string script, scriptPath;
    bool panel = !args.empty() && args[0] == "panel";
    // Only an empty command line and the panel's arguments are checked this early. Other commands
    // are checked in Run, once the driver exists, so a wrong command without a driver ends with
    // code 3 and not 2.
    if (args.empty() || (panel && !PanelScript(args, &script))) {
        out["error"] = kUsage;
        std::cout << Render(out);
        return kExitUsage;
    }
    if (panel) {
        scriptPath = WriteScriptFile(script);
        if (scriptPath.empty()) {
            out["error"] = "cannot write the panel script";
            std::cout << Render(out);
            return kExitUsage;
        }
        // Set before the driver is created, so the variable is already in place whenever the panel
        // code looks for it.
        setenv("WINPLAT_UI_SCRIPT", scriptPath.c_str(), 1);
    }
    win::CoInitialize(nullptr);
    win::GUID classId{}, configId{};
    winplat::ParseGuidText(dravik::kClassIdText, &classId);
    winplat::ParseGuidText(dravik::kConfigInterfaceText, &configId);
    void* object = nullptr;
    // ASIO drivers have no common interface id; by convention the class id also serves as the id
    // of the interface asked for.
    win::HRESULT created = win::CoCreateInstance(classId, nullptr, win::CLSCTX_INPROC_SERVER, classId, &object);
    if (created != win::S_OK || object == nullptr) {
        out["error"] = "driver not found";
        out["result"] = Hex("0x%08X", static_cast<uint32_t>(created));
        std::cout << Render(out);
        win::CoUninitialize();
        return kExitNoDriver;
    }
    auto* driver = static_cast<IASIO*>(object);
    // The handle argument, normally the host's window, carries the mark of a configuration-only
    // client. This comes before the control panel or the configuration interface is used.
    driver->init(reinterpret_cast<void*>(dravik::kConfigOnlyHandle));
    if (panel) {
        // The panel prints its model while controlPanel runs, so our buffer is emptied before and
        // after to keep the output in order.
        std::cout.flush();
        driver->controlPanel();
        std::cout.flush();
        // The order matters: the last reference goes first, since a library with live objects is
        // not unused, and COM is shut down after the libraries are freed.
        driver->Release();
        unlink(scriptPath.c_str());
        win::CoFreeUnusedLibraries();
        win::CoUninitialize();
        return kExitOk;
    }
    void* configObject = nullptr;
    int status = kExitNoDriver;
    // A successful query adds a reference of its own, which is released separately from the
    // driver's. On failure status keeps its "no driver" value.
    if (driver->QueryInterface(configId, &configObject) == win::S_OK) {
        auto* config = static_cast<IDriverConfig*>(configObject);
        status = Run(config, args, &out);
        config->Release();
    } else {
        out["error"] = "no configuration interface";
    }
    driver->Release();
    win::CoFreeUnusedLibraries();
    win::CoUninitialize();
    // Run reports bad arguments by its code alone, and the usage text is put in here.
    if (status == kExitUsage) {
        out = Json::Value(Json::objectValue);
        out["error"] = kUsage;
    }
    std::cout << Render(out);
    return status;
}
