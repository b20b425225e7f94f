/*
 * Exercises the simulator through the same Win32 calls a client would make. The fixture writes a
 * small device set to a temporary root and points KSIM_CONFIG at it, after which tests open the
 * wave filter and ask pin properties, or walk the SetupDi lists. The last tests parse device sets
 * directly and check which set is used without a valid file. Configuration and tracing are steered
 * by process-wide environment variables, so each test that sets one also has to clear it.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ks/device_set.h"
#include "platform/ks/ks.h"
#include "platform/win/last_error.h"
#include "platform/win/sync_objects.h"
#include "platform/win/test_support/sim_root.h"

namespace {

using namespace win;

// The expectations below depend on these values. The raw string keeps JSON's own escapes, so the
// first path reads \\?\sim#wave once parsed. The first device has a working and a removed
// interface; the second leaves out most properties.
const char kSet[] = R"({"devices": [
 {"friendlyName": "Talvern HDA", "hardwareId": "PCI\\VEN_1234", "enumerator": "PCI", "service": "sim",
  "interfaces": [
   {"path": "\\\\?\\sim#wave", "friendlyName": "Line Out", "aliases": ["render"], "topology": ["dac"],
    "pins": [{"name": "Out", "dataflow": "render", "instances": [3, 1],
              "ranges": [{"channels": 2, "minBits": 16, "maxBits": 24, "minRate": 44100, "maxRate": 48000}]},
             {"dataflow": "capture", "communication": "source", "refuses44100Test": true,
              "ranges": [{"channels": 2, "minRate": 44100, "maxRate": 48000}]}]},
   {"path": "\\\\?\\sim#gone", "aliases": ["capture"], "removed": true}]},
 {"deviceDesc": "Orlen", "enumerator": "HDAUDIO",
  "interfaces": [{"path": "\\\\?\\sim#rt", "aliases": ["render", "realtime"]}]}
]})";

// Gives each test its own root and set file, and owns at most one open filter, which TearDown
// closes.
class KsSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { UseSet(kSet); }
    void TearDown() override {
        if (filter_ != nullptr) CloseHandle(filter_);
        unsetenv("KSIM_CONFIG");
    }

    // Can be called again within a test to replace the set, since it rewrites the same file. The
    // file is written before the variable names it.
    void UseSet(const std::string& text) {
        std::string path = root_.path() + "/set.json";
        winplattest::WriteWholeFile(path, text);
        setenv("KSIM_CONFIG", path.c_str(), 1);
    }

    HANDLE OpenWave() {
        // The path is in capitals while the set has it in lower case, so every test that opens the
        // filter also shows that paths match regardless of case.
        filter_ = CreateFileA("\\\\?\\SIM#WAVE", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
        return filter_;
    }

    // A pin property through an overlapped record; the call's result.
    BOOL Ask(DWORD id, DWORD pinId, void* out, DWORD size, DWORD* returned, HANDLE event = nullptr) {
        KSP_PIN request{{KSPROPSETID_Pin, id, KSPROPERTY_TYPE_GET}, pinId, 0};
        OVERLAPPED overlapped{};
        // The record lives in this stack frame, which is sound only because the simulator finishes
        // a property call before returning.
        overlapped.hEvent = event;
        return DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, out, size, returned, &overlapped);
    }

    winplattest::SimRoot root_;
    // Null means there is nothing to close. A test that closes the filter itself must reset this
    // first.
    HANDLE filter_ = nullptr;
};

TEST_F(KsSimulatorTest, APropertyCallCompletesAtOnceAndStillSignalsItsEvent) {
    ASSERT_NE(INVALID_HANDLE_VALUE, OpenWave());
    // Auto-reset and initially unsignalled, so each successful wait uses up one signal.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    KSPIN_CINSTANCES counts{};
    DWORD returned = 0;
    ASSERT_TRUE(Ask(KSPROPERTY_PIN_GLOBALCINSTANCES, 0, &counts, sizeof counts, &returned, event));
    EXPECT_EQ(sizeof counts, returned);
    // The two counts come from "instances": [3, 1] in the set, possible first and current second.
    EXPECT_EQ(3u, counts.PossibleCount);
    EXPECT_EQ(1u, counts.CurrentCount);
    // The first wait takes the signal and the second finds none, which shows that the call
    // signalled the event and that the event resets itself. It also leaves the event clear for the
    // failing call below.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)) << "auto-reset";
    DWORD tooFew = 0;
    // Two bytes cannot hold the 8-byte name. Unlike size 0, which asks for the length, a short
    // non-zero size is a failure.
    EXPECT_FALSE(Ask(KSPROPERTY_PIN_NAME, 0, &tooFew, 2, &returned, event));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)) << "a failed call signals nothing";
    CloseHandle(event);
}

// Covers the three answers to a size: zero succeeds and reports the length, too small fails with
// ERROR_MORE_DATA but still reports it, and an exact fit copies the data.
TEST_F(KsSimulatorTest, AnswersBySize) {
    ASSERT_NE(INVALID_HANDLE_VALUE, OpenWave());
    DWORD returned = 0;
    ASSERT_TRUE(Ask(KSPROPERTY_PIN_NAME, 0, nullptr, 0, &returned));
    EXPECT_EQ(8u, returned) << "three characters and the terminator";
    char16_t name[4] = {};
    // Six bytes would hold the three characters of "Out" without the terminator, so this is the
    // largest even size that must still fail.
    EXPECT_FALSE(Ask(KSPROPERTY_PIN_NAME, 0, name, 6, &returned));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), GetLastError());
    EXPECT_EQ(8u, returned);
    ASSERT_TRUE(Ask(KSPROPERTY_PIN_NAME, 0, name, sizeof name, &returned));
    EXPECT_EQ(std::u16string(u"Out"), name);
    EXPECT_FALSE(Ask(KSPROPERTY_PIN_NAME, 1, name, sizeof name, &returned)) << "the pin has no name";
    // The set gives this filter two pins, so id 2 is the first one out of range.
    EXPECT_FALSE(Ask(KSPROPERTY_PIN_COMMUNICATION, 2, name, sizeof name, &returned)) << "no third pin";
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_FOUND), GetLastError());
}

TEST_F(KsSimulatorTest, ListsAndRanges) {
    ASSERT_NE(INVALID_HANDLE_VALUE, OpenWave());
    std::vector<uint8_t> answer(256);
    DWORD returned = 0;
    ASSERT_TRUE(Ask(KSPROPERTY_PIN_DATARANGES, 0, answer.data(), 256, &returned));
    // A list answer is a KSMULTIPLE_ITEM followed by its items. Pin 0 has a single range, hence
    // one header and one item.
    ASSERT_EQ(sizeof(KSMULTIPLE_ITEM) + sizeof(KSDATARANGE_AUDIO), returned);
    KSMULTIPLE_ITEM header;
    KSDATARANGE_AUDIO range;
    // The answer is a plain byte buffer, so the parts are copied out instead of being read through
    // a cast pointer.
    std::memcpy(&header, answer.data(), sizeof header);
    std::memcpy(&range, answer.data() + sizeof header, sizeof range);
    // The header's Size counts the header itself as well as the items.
    EXPECT_EQ(returned, header.Size);
    EXPECT_EQ(1u, header.Count);
    EXPECT_EQ(KSDATAFORMAT_TYPE_AUDIO, range.DataRange.MajorFormat);
    EXPECT_EQ(KSDATAFORMAT_SUBTYPE_PCM, range.DataRange.SubFormat);
    EXPECT_EQ(2u, range.MaximumChannels);
    EXPECT_EQ(24u, range.MaximumBitsPerSample);
    EXPECT_EQ(48000u, range.MaximumSampleFrequency);

    ASSERT_TRUE(Ask(KSPROPERTY_PIN_INTERFACES, 0, answer.data(), 256, &returned));
    KSIDENTIFIER identifier;
    std::memcpy(&identifier, answer.data() + sizeof header, sizeof identifier);
    EXPECT_EQ(KSINTERFACESETID_Standard, identifier.Set);
    EXPECT_EQ(0u, identifier.Id);

    DWORD types = 0;
    // The number of pin types belongs to the filter, not to one pin, so the request is a bare
    // KSPROPERTY without a pin id. Passing no OVERLAPPED also works, although the filter was
    // opened for overlapped use.
    KSPROPERTY ctypes{KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET};
    ASSERT_TRUE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &ctypes, sizeof ctypes, &types, 4, &returned, nullptr));
    EXPECT_EQ(2u, types);
    // The "dac" entry under "topology" in the set comes back as a node type GUID placed right
    // after the list header.
    KSPROPERTY nodes{KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NODES, KSPROPERTY_TYPE_GET};
    ASSERT_TRUE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &nodes, sizeof nodes, answer.data(), 256, &returned, nullptr));
    GUID node;
    std::memcpy(&node, answer.data() + sizeof header, sizeof node);
    EXPECT_EQ(KSNODETYPE_DAC, node);
}

TEST_F(KsSimulatorTest, TheFortyFourOneRequestCanBeRefused) {
    ASSERT_NE(INVALID_HANDLE_VALUE, OpenWave());
    // The intersection request is one input buffer: the pin property, then a list header, then the
    // range on offer.
    struct Request {
        KSP_PIN property;
        KSMULTIPLE_ITEM header;
        KSDATARANGE_AUDIO range;
    };
    // Both pins list 44100 within their rates, so the range alone would let either accept. Pin 1
    // differs by "refuses44100Test", and just that pin must refuse.
    for (DWORD pin : {0u, 1u}) {
        Request request{};
        request.property = {{KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, KSPROPERTY_TYPE_GET}, pin, 0};
        request.header = {sizeof(KSMULTIPLE_ITEM) + sizeof(KSDATARANGE_AUDIO), 1};
        request.range.MaximumChannels = 2;
        request.range.MinimumBitsPerSample = 16;
        request.range.MaximumBitsPerSample = 24;
        // Equal minimum and maximum narrow the request to exactly 44100.
        request.range.MinimumSampleFrequency = request.range.MaximumSampleFrequency = 44100;
        DWORD returned = 0;
        // With no output buffer the call asks only for the size of the matching format, so success
        // shows in the returned count: a full extensible format for pin 0 and zero for pin 1.
        BOOL ok = DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, nullptr, 0, &returned, nullptr);
        EXPECT_EQ(pin == 0, ok != FALSE) << pin;
        EXPECT_EQ(pin == 0 ? sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE) : 0u, returned) << pin;
    }
}

TEST_F(KsSimulatorTest, FilterHandles) {
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("\\\\?\\sim#none", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // This interface is in the set but marked removed, so it can be enumerated and yet not opened.
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("\\\\?\\sim#gone", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    HANDLE filter = OpenWave();
    ASSERT_NE(INVALID_HANDLE_VALUE, filter);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(filter, 0));
    // Cleared before the close below, so that TearDown does not close the same handle a second
    // time.
    filter_ = nullptr;
    EXPECT_TRUE(CloseHandle(filter));
    DWORD value = 0;
    DWORD returned = 0;
    KSPROPERTY ctypes{KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET};
    // A closed handle must be refused by later calls, and a second close must fail too.
    EXPECT_FALSE(DeviceIoControl(filter, IOCTL_KS_PROPERTY, &ctypes, sizeof ctypes, &value, 4, &returned, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(CloseHandle(filter));
}

TEST_F(KsSimulatorTest, DeviceAndInterfaceRecords) {
    HDEVINFO set = SetupDiGetClassDevsA(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(INVALID_HANDLE_VALUE, set);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &info));

    // A null text means the buffer's content is not compared, as for the failing cases.
    struct Case {
        DWORD property;
        DWORD size;
        bool ok;
        const char* text;
    };
    // Sizes sit at the edge on purpose: "PCI" needs exactly 4 bytes and fits, while "sim" also
    // needs 4 and is given 3. The last two properties are missing from the first device, so they
    // fail however large the buffer is.
    const Case cases[] = {
        {SPDRP_FRIENDLYNAME, 260, true, "Talvern HDA"}, {SPDRP_HARDWAREID, 260, true, "PCI\\VEN_1234"},
        {SPDRP_ENUMERATOR_NAME, 4, true, "PCI"},        {SPDRP_SERVICE, 3, false, nullptr},
        {SPDRP_MFG, 260, false, nullptr},               {SPDRP_DEVICEDESC, 260, false, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[260] = {};
        DWORD required = 0;
        BOOL ok = SetupDiGetDeviceRegistryPropertyA(set, &info, c.property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                                    c.size, &required);
        EXPECT_EQ(c.ok, ok != FALSE) << c.property;
        if (c.text != nullptr) {
            EXPECT_STREQ(c.text, buffer) << c.property;
        }
    }

    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &info, &KSCATEGORY_AUDIO, 0, &data));
    EXPECT_EQ(SPINT_ACTIVE, data.Flags);
    SP_DEVICE_INTERFACE_DATA alias{};
    alias.cbSize = sizeof alias;
    EXPECT_TRUE(SetupDiGetDeviceInterfaceAlias(set, &data, &KSCATEGORY_RENDER, &alias));
    // The other interface of this device does have the capture alias, so the failure shows that
    // aliases belong to an interface and not to its device.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceAlias(set, &data, &KSCATEGORY_CAPTURE, &alias));
    char detailBuffer[64] = {};
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuffer);
    // cbSize holds the fixed size of the structure, not that of the buffer; the call rejects any
    // other value.
    detail->cbSize = kDetailDataSizeA;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, sizeof detailBuffer, nullptr, nullptr));
    EXPECT_STREQ("\\\\?\\sim#wave", detail->DevicePath);
    HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
    ASSERT_NE(reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE), key);
    char name[32] = {};
    DWORD size = sizeof name;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "FriendlyName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size));
    EXPECT_STREQ("Line Out", name);
    RegCloseKey(key);
    // The removed interface still takes an index and is told apart by its flag alone.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &info, &KSCATEGORY_AUDIO, 1, &data));
    EXPECT_EQ(SPINT_REMOVED, data.Flags);
    // The second device has an interface as well, but passing info limits the count to the first
    // device, so index 2 runs past the end.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, &info, &KSCATEGORY_AUDIO, 2, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_ITEMS), GetLastError());

    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &info));
    char enumerator[4] = {};
    // "HDAUDIO" needs 8 bytes with its terminator, so 4 are too few. The zeros checked afterwards
    // show that no partial text was copied.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &info, SPDRP_ENUMERATOR_NAME, nullptr,
                                                   reinterpret_cast<BYTE*>(enumerator), 4, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, std::memcmp(enumerator, "\0\0\0", 4)) << "nothing written";
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 2, &info));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The list is gone, so its old handle no longer resolves and even a valid index fails.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &info));
}

TEST_F(KsSimulatorTest, TheFriendlyNameKeyNeedsNoAdministratorRights) {
    // Drops administrator rights for the simulated process, so an ordinary write under HKLM could
    // not be what puts the name there.
    root_.WriteProfile("{\"admin\": false}");
    HDEVINFO set = SetupDiGetClassDevsA(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &info));
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, &info, &KSCATEGORY_AUDIO, 0, &data));
    // The first open writes the value into a fresh root. The second finds an equal value and takes
    // the path that changes nothing, and must still return a readable key.
    for (int open = 0; open < 2; ++open) {
        HKEY key = SetupDiOpenDeviceInterfaceRegKey(set, &data, 0, KEY_READ);
        ASSERT_NE(reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE), key);
        char name[32] = {};
        DWORD size = sizeof name;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExA(key, "FriendlyName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size));
        EXPECT_STREQ("Line Out", name);
        // Eight characters and a terminator, one byte each, because the A function converts the
        // stored UTF-16 text.
        EXPECT_EQ(9u, size);
        RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(KsSimulatorTest, EveryCallIsTraced) {
    std::string trace = root_.path() + "/trace.jsonl";
    // Set after SetUp and unset before the file is read, so the trace holds just the calls made in
    // between; TearDown's CloseHandle falls outside it.
    setenv("WINPLAT_TRACE", trace.c_str(), 1);
    HDEVINFO set = SetupDiGetClassDevsA(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(INVALID_HANDLE_VALUE, OpenWave());
    DWORD types = 0;
    DWORD returned = 0;
    KSPROPERTY ctypes{KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET};
    DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &ctypes, sizeof ctypes, &types, 4, &returned, nullptr);
    SetupDiDestroyDeviceInfoList(set);
    unsetenv("WINPLAT_TRACE");

    std::istringstream lines(winplattest::ReadWholeFile(trace));
    std::vector<std::string> calls;
    std::string line;
    while (std::getline(lines, line)) {
        Json::Value event;
        std::istringstream text(line);
        // Each line must be a complete JSON object by itself, which is what lets the trace be read
        // line by line.
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &event, nullptr)) << line;
        EXPECT_EQ("ks", event["src"].asString());
        calls.push_back(event["call"].asString());
        if (event["call"] == "DeviceIoControl") {
            EXPECT_EQ("Pin", event["set"].asString());
            EXPECT_EQ(KSPROPERTY_PIN_CTYPES, event["id"].asUInt());
            // The answer to KSPROPERTY_PIN_CTYPES is one DWORD, hence 4 bytes.
            EXPECT_EQ(4u, event["bytes"].asUInt());
            EXPECT_TRUE(event["ok"].asBool());
        }
    }
    // The whole sequence is compared, so a missing, extra or reordered event fails the test.
    EXPECT_EQ((std::vector<std::string>{"SetupDiGetClassDevsA", "CreateFileA", "DeviceIoControl",
                                        "SetupDiDestroyDeviceInfoList"}),
              calls);
}

TEST(KsDeviceSetTest, TheBuiltInSetAndUnusableSets) {
    auto builtIn = winplat::ParseKsDeviceSet(winplat::BuiltInKsDeviceSet());
    ASSERT_EQ(3u, builtIn->devices.size());
    EXPECT_EQ("PCI", builtIn->devices[0].enumerator.value_or(""));
    bool realtime = false;
    // Looks for the alias anywhere in the list, so the order of aliases in the built-in set is
    // free to change.
    for (const std::string& alias : builtIn->devices[1].interfaces[0].aliases) realtime = realtime || alias == "realtime";
    EXPECT_TRUE(realtime);
    EXPECT_EQ("usbaudio", builtIn->devices[2].service.value_or(""));
    EXPECT_FALSE(builtIn->devices[2].location.value_or("").empty());

    // One bad value anywhere, even a wrongly typed name or an unknown alias, empties the whole
    // set. The result is an empty set and not a null pointer, so callers can read its devices
    // without a check.
    for (const char* text : {"", "[]", "{\"devices\": 3}", "{\"devices\": [{\"interfaces\": [{\"pins\": 1}]}]}",
                             "{\"devices\": [{\"interfaces\": [{\"path\": \"p\", \"pins\": [{\"dataflow\": \"up\"}]}]}]}",
                             "{\"devices\": [{\"friendlyName\": 7}]}",
                             "{\"devices\": [{\"interfaces\": [{\"path\": \"p\", \"aliases\": [\"speaker\"]}]}]}"}) {
        EXPECT_TRUE(winplat::ParseKsDeviceSet(text)->devices.empty()) << text;
    }
}

TEST(KsDeviceSetTest, WithoutAConfigurationTheBuiltInSetIsUsed) {
    winplattest::SimRoot root;
    unsetenv("KSIM_CONFIG");
    EXPECT_EQ(3u, winplat::CurrentKsDeviceSet()->devices.size());
    // A configured file that cannot be read gives an empty set. It does not fall back to the
    // built-in one, which is used only when the variable is unset.
    setenv("KSIM_CONFIG", (root.path() + "/missing.json").c_str(), 1);
    EXPECT_TRUE(winplat::CurrentKsDeviceSet()->devices.empty());
    unsetenv("KSIM_CONFIG");
}

}  // namespace
