/*
 * Tests the settings dialog by playing scripts of clicks, selections and edits into it and then
 * comparing JSON dumps of its controls and the values left in the registry. A script is set before
 * the call that opens the dialog, and its dumps are read afterwards. In the scripts "click 1" is
 * OK and "click 2" is Cancel. Other tests cover the conversion helpers, the choice of language,
 * the probe's progress window and the template reader. The endpoints are simulated, so the
 * expected rates and names come from the JSON given to UseEndpoints.
 */
#include "ferrolin/config_dialog.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ferrolin/dialog_resources.h"
#include "ferrolin/probe_progress.h"
#include "ferrolin/tests/driver_fixture.h"
#include "platform/win/modules.h"
#include "platform/win/resources.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/records.h"
#include "platform/win/ui/scripted_view.h"

namespace ferrolintest {
namespace {

using namespace win;
using namespace ferrolin;

// Dialog 130 of this program: its data missing in French, no bytes in Italian (the generated
// table has no 130 in these languages, nor in Japanese).
const unsigned char kNoBytes[] = {0};
// The French entry has null pointers, while the Italian one starts and ends at the same address
// and so has length 0. The two lead to different error codes in ShowDialog.
const winplat::ResourceEntry kDamaged[] = {
    {"#5", 130, 1036, nullptr, nullptr},
    {"#5", 130, 1040, kNoBytes, kNoBytes},
};
// The constructor of this global runs before main, so the damaged entries are in place for
// whichever test runs first. The count of 2 must follow the table.
struct RegisterDamaged {
    RegisterDamaged() { winplat::RegisterModuleResources(kDamaged, kDamaged, 2); }
} registerDamaged;

// The formats are chosen so that the lists change with the settings. In exclusive mode 44100
// leaves "spk" as the sole output, and 48000 offers both. In shared mode there is just "hdmi" at
// 44100 and no input.
const char kThreeEndpoints[] = R"json({"endpoints": [
  {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
   "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}},
  {"id": "hdmi", "name": "HDMI (Sim)", "flow": "render",
   "formats": {"exclusive": [[48000, 2, 16]], "shared": [[44100, 2, 16]]}},
  {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "default": true,
   "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}}]})json";

// Snapshot compares just these names, so a new setting has to be added here to be covered by the
// test that Cancel writes nothing.
const char* const kSettingNames[] = {"ExclusiveMode", "PollMode", "UserDefinedBufferSize", "BufferDuration",
                                     "SampleRate", "Input", "Output"};

// Global because the ASIO callback is a plain function pointer without a context argument; SetUp
// sets it back to 0.
int resetRequests = 0;
int32_t CountReset(int32_t selector, int32_t, void*, double*) {
    if (selector == kAsioResetRequest) ++resetRequests;
    // In the ASIO message protocol 1 tells the driver that the host accepts the message.
    return 1;
}

std::string ProgramFolder() {
    char path[4096] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    // The simulated platform reports paths with forward slashes, so the folder ends before the
    // last '/'.
    return text.substr(0, text.rfind('/'));
}

// Every stored value of the driver, to see that nothing was written.
std::map<std::string, std::string> Snapshot() {
    // Keyed by setting name or by key path and value name, so that a failed comparison of two
    // snapshots shows which value changed.
    std::map<std::string, std::string> values;
    for (const char* name : kSettingNames) values[name] = Setting(name).bytes;
    for (const char* key : {"Software\\ASIO\\Ferrolin\\Outputs\\spk", "Software\\ASIO\\Ferrolin\\Inputs\\mic"}) {
        for (const char* name : {"ExclusiveModeChannels", "SharedModeChannels", "ExclusiveModeBitsPerSample",
                                 "SharedModeBitsPerSample"}) {
            values[std::string(key) + "\\" + name] = ReadStored(HKEY_CURRENT_USER, key, name).bytes;
        }
    }
    return values;
}

// Gives each test a script player and the dumps it produces. The UI records and the reset counter
// start empty, so the tests can check exact counts.
class ConfigDialogTest : public DriverTest {
protected:
    void SetUp() override {
        winplat::ClearUiRecords();
        resetRequests = 0;
    }
    void TearDown() override {
        // The installed view writes to dumps_, a member of this fixture, and must be gone before
        // the fixture is destroyed.
        winplat::SetDialogView(nullptr);
        DriverTest::TearDown();
    }
    // Plays the script in the next dialog; the dumps it asks for, in order.
    void Script(const std::string& script) {
        // Empties the stream, so Dumps() returns the output of the latest script alone.
        dumps_.str("");
        winplat::SetDialogView(std::make_shared<winplat::ScriptedView>(script, dumps_));
    }
    std::vector<Json::Value> Dumps() const {
        std::vector<Json::Value> parsed;
        std::istringstream lines(dumps_.str());
        std::string line;
        Json::Reader reader;
        while (std::getline(lines, line)) {
            Json::Value value;
            // A dump is one line of JSON. Lines that do not parse are left out, which is why the
            // tests check the number of dumps before they index into them.
            if (reader.parse(line, value)) parsed.push_back(value);
        }
        return parsed;
    }

    std::ostringstream dumps_;
};

// With a user-defined size the slider runs to 100 and its position is the duration itself, 37.
// Clicking 1118 switches it to the three presets 10, 50 and 100: 37 falls in the range 30 to 74,
// so the position becomes 1 and the duration 50.
TEST_F(ConfigDialogTest, TurningUserDefinedOffSnapsTheDurationToItsPreset) {
    UseEndpoints(kTwoEndpoints);
    SetDword("UserDefinedBufferSize", 1);
    SetDword("BufferDuration", 37);
    Driver driver;
    Script("dump\nclick 1118\ndump\nclick 1\n");
    EXPECT_EQ(ASE_OK, driver->controlPanel());
    std::vector<Json::Value> dumps = Dumps();
    ASSERT_EQ(2u, dumps.size());
    EXPECT_EQ("Ferrolin 0.0.0.0 - x86", dumps[0]["caption"].asString());
    EXPECT_EQ(37, dumps[0]["sliders"]["1090"]["pos"].asInt());
    EXPECT_EQ(100, dumps[0]["sliders"]["1090"]["max"].asInt());
    EXPECT_EQ("37", dumps[0]["labels"]["1119"].asString());
    EXPECT_EQ(1, dumps[1]["sliders"]["1090"]["pos"].asInt());
    EXPECT_EQ(2, dumps[1]["sliders"]["1090"]["max"].asInt());
    EXPECT_EQ("50", dumps[1]["labels"]["1119"].asString());
    for (const Json::Value& dump : dumps) {
        // The poll check box must stay hidden both before and after the click.
        for (const Json::Value& id : dump["visible"]) EXPECT_NE(kPollCheck, id.asInt());
    }
    EXPECT_EQ(DwordBytes(50), Setting("BufferDuration").bytes);
    EXPECT_EQ(DwordBytes(0), Setting("UserDefinedBufferSize").bytes);
    EXPECT_EQ(Utf16Bytes(u"spk"), Setting("Output").bytes);
    EXPECT_EQ(Utf16Bytes(u"mic"), Setting("Input").bytes);
    EXPECT_EQ(DwordBytes(2), ReadStored(HKEY_CURRENT_USER, "Software\\ASIO\\Ferrolin\\Outputs\\spk",
                                        "SharedModeChannels").bytes);
}

TEST_F(ConfigDialogTest, TheListsFollowTheRateAndTheMarks) {
    struct Case {
        const char* script;
        std::u16string output, input;
        uint32_t rate;
        // Exclusive mode is the default, so just the shared-mode row has to give a value.
        uint32_t exclusive = 1;
    };
    // Control 1088 lists the rates, 1109 the outputs and 1110 the inputs. Marking an input twice
    // restores it, while a marked output cannot be cleared that way. In the fourth row "hdmi" is
    // marked at 48000, but going back to 44100 removes it from the list and the choice falls to
    // "spk".
    const Case cases[] = {
        {"click 1", u"spk", u"mic", 44100},
        {"select 1088 1\nmark 1109 1\nclick 1", u"hdmi", u"mic", 48000},
        {"select 1088 1\nmark 1109 1\nmark 1109 1\nclick 1", u"hdmi", u"mic", 48000},  // a marked output stays marked
        {"select 1088 1\nmark 1109 1\nselect 1088 0\nclick 1", u"spk", u"mic", 44100},
        {"mark 1110 0\nclick 1", u"spk", u"No Selection", 44100},
        {"mark 1110 0\nmark 1110 0\nclick 1", u"spk", u"mic", 44100},
        // Shared mode: only "hdmi" offers a rate there, and no input does.
        {"click 1086\nclick 1", u"hdmi", u"No Selection", 44100, 0},
    };
    UseEndpoints(kThreeEndpoints);
    for (const Case& c : cases) {
        Driver driver;
        Script(c.script);
        driver->controlPanel();
        EXPECT_EQ(Utf16Bytes(c.output), Setting("Output").bytes) << c.script;
        EXPECT_EQ(Utf16Bytes(c.input), Setting("Input").bytes) << c.script;
        EXPECT_EQ(DwordBytes(c.rate), Setting("SampleRate").bytes) << c.script;
        EXPECT_EQ(DwordBytes(c.exclusive), Setting("ExclusiveMode").bytes) << c.script;
        EXPECT_EQ(DwordBytes(1), Setting("PollMode").bytes) << c.script;
        // Settings outlive the driver object, so the starting values are put back; otherwise the
        // next row would begin with this row's result.
        SetDword("ExclusiveMode", 1);
        SetIdText("Output", u"spk");
        SetIdText("Input", u"mic");
        SetDword("SampleRate", 44100);
    }
}

TEST_F(ConfigDialogTest, ListLinesShowTheMarkTheNameAndTheFormat) {
    UseEndpoints(kThreeEndpoints);
    Driver driver;
    Script("dump\nselect 1088 1\nmark 1109 1\ndump\nclick 2\n");
    driver->controlPanel();
    std::vector<Json::Value> dumps = Dumps();
    ASSERT_EQ(2u, dumps.size());
    const Json::Value& before = dumps[0]["lists"];
    // Joining three entries with an empty default for the third checks the length as well: a third
    // rate would appear after the last bar.
    EXPECT_EQ("44100|48000|", before["1088"]["items"][0].asString() + "|" + before["1088"]["items"][1].asString() + "|" +
                                  before["1088"]["items"].get(2, "").asString());
    ASSERT_EQ(1u, before["1109"]["items"].size());
    // Tabs separate the name, the channel count padded to two places, and the bits per sample.
    EXPECT_EQ("Speakers (Sim)\t 2\t16", before["1109"]["items"][0].asString());
    EXPECT_EQ(kBitmapMarked, before["1109"]["images"][0].asInt());
    EXPECT_EQ(0, before["1109"]["selection"].asInt());
    const Json::Value& after = dumps[1]["lists"];
    ASSERT_EQ(2u, after["1109"]["items"].size());
    EXPECT_EQ("HDMI (Sim)\t 2\t16", after["1109"]["items"][1].asString());
    // Marking "HDMI (Sim)" has to clear the mark on the speakers, since one output is in use at a
    // time.
    EXPECT_EQ(kBitmapUnmarked, after["1109"]["images"][0].asInt());
    EXPECT_EQ(kBitmapMarked, after["1109"]["images"][1].asInt());
    EXPECT_EQ("HDMI (Sim)", dumps[1]["labels"]["1113"].asString());
}

TEST_F(ConfigDialogTest, TheDurationFieldKeepsItsRange) {
    struct Case {
        const char* typed;
        uint32_t stored;
    };
    // The range is 10 to 100 ms. Text that is no number ends at the lower limit, and a number too
    // large for 32 bits ends at the upper one instead of wrapping around.
    const Case cases[] = {{"37", 37}, {"250", 100}, {"5", 10}, {"x", 10}, {"99999999999999999999", 100}};
    UseEndpoints(kTwoEndpoints);
    // Without this the slider would hold a preset index, and 37 could not be kept.
    SetDword("UserDefinedBufferSize", 1);
    for (const Case& c : cases) {
        Driver driver;
        Script(std::string("edit 1119 ") + c.typed + "\ndump\nclick 1\n");
        driver->controlPanel();
        std::vector<Json::Value> dumps = Dumps();
        ASSERT_EQ(1u, dumps.size()) << c.typed;
        EXPECT_EQ(std::to_string(c.stored), dumps[0]["labels"]["1119"].asString()) << c.typed;
        EXPECT_EQ(static_cast<int>(c.stored), dumps[0]["sliders"]["1090"]["pos"].asInt()) << c.typed;
        EXPECT_EQ(DwordBytes(c.stored), Setting("BufferDuration").bytes) << c.typed;
    }
}

TEST_F(ConfigDialogTest, TheCaptionKeepsAtMost63CharactersOfTheTemplates) {
    std::string longCaption;
    // Two-byte characters tell a limit in characters from one in bytes: 63 characters are 126
    // bytes, which is the substr length expected below.
    for (int i = 0; i < 70; ++i) longCaption += "\xc3\xa9";  // U+00E9, two bytes
    ferrolin::ConfigDialog dialog(winplat::DialogTemplate{longCaption, 10, 10, {}}, nullptr);
    ferrolin::ConfigDialogModel model;
    Script("dump\nclick 2\n");
    // The model travels through the LPARAM as a bare address. That works because the call is modal
    // and returns before the model goes out of scope.
    EXPECT_EQ(0, DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kConfigDialogId), nullptr, &dialog,
                                 reinterpret_cast<LPARAM>(&model)));
    std::vector<Json::Value> dumps = Dumps();
    ASSERT_EQ(1u, dumps.size());
    EXPECT_EQ(longCaption.substr(0, 126) + " 0.0.0.0 - x86", dumps[0]["caption"].asString());
}

TEST_F(ConfigDialogTest, TrackbarPositionsAndDurations) {
    // The values sit on both sides of each boundary: 29 and 30, 74 and 75, 100 and 101. A duration
    // outside 10 to 100 falls back to position 0, so 101 does not become the 100 ms preset.
    const std::pair<uint32_t, int32_t> positions[] = {{10, 0}, {29, 0}, {30, 1}, {50, 1}, {74, 1},
                                                      {75, 2}, {100, 2}, {101, 0}, {0, 0}};
    for (const auto& [duration, position] : positions) EXPECT_EQ(position, PositionFromDuration(duration)) << duration;
    const struct {
        int32_t position;
        bool userDefined;
        uint32_t duration;
    } durations[] = {{0, false, 10}, {1, false, 50}, {2, false, 100}, {3, false, 10}, {-1, false, 10},
                     {5, true, 10},  {37, true, 37}, {140, true, 100}};
    for (const auto& c : durations) EXPECT_EQ(c.duration, DurationFromPosition(c.position, c.userDefined)) << c.position;
}

TEST_F(ConfigDialogTest, ShowDialogReportsTemplateFaultsAndCancelWritesNothing) {
    struct Case {
        uint32_t lcid;
        const char* script;
        int result;
    };
    // The first three languages fail before a dialog opens, each with its own code. In the others
    // the dialog opens and ends without OK, which gives -4; the last row has an empty script, so
    // ending without any click counts as Cancel too.
    const Case cases[] = {
        {1036, "click 1", kTemplateNotLoadable}, {1040, "click 1", kTemplateNotLockable},
        {1041, "click 1", kTemplateMissing},     {1031, "click 1086\nclick 1118\nclick 2", -4},
        {1033, "click 2", -4},                   {1033, "", -4},
    };
    UseEndpoints(kTwoEndpoints);
    Driver driver;
    ASIOCallbacks callbacks{};
    callbacks.asioMessage = &CountReset;
    ASIOBufferInfo info{};
    info.isInput = 0;
    info.channelNum = 0;
    // Buffers with a callback must exist, or a reset request would have no host to reach and the
    // count of 0 would prove nothing.
    ASSERT_EQ(ASE_OK, driver->createBuffers(&info, 1, driver->bufferSize(), &callbacks));
    // Taken after the driver has started and made its buffers, so values written by those steps do
    // not count as changes.
    const std::map<std::string, std::string> before = Snapshot();
    for (const Case& c : cases) {
        root_.WriteProfile("{\"lcid\": " + std::to_string(c.lcid) + "}");
        Script(c.script);
        ferrolin::ConfigDialogModel model = ferrolin::BuildDialogModel(*driver.get());
        EXPECT_EQ(c.result, driver->ShowDialog(model)) << c.lcid << " " << c.script;
        // A script serves one dialog, so it is set again for the second call. ShowDialog exposes
        // the exact code, while controlPanel answers ASE_OK in all these cases.
        Script(c.script);
        EXPECT_EQ(ASE_OK, driver->controlPanel());
        EXPECT_EQ(before, Snapshot()) << c.lcid << " " << c.script;
    }
    EXPECT_EQ(0, resetRequests);
    root_.WriteProfile("{}");
    // The counterpart to the loop: OK produces exactly one reset request, which shows that the
    // counter works.
    Script("click 1");
    EXPECT_EQ(ASE_OK, driver->controlPanel());
    EXPECT_EQ(1, resetRequests);
    // callbacks is declared after driver and so is destroyed before it; the buffers that use it
    // are disposed of first.
    driver->disposeBuffers();
}

TEST_F(ConfigDialogTest, HelpOpensThePageOfTheUsersLanguage) {
    // Regional variants share a file: 3082 and 1034 both open the Spanish page. Languages without
    // a page of their own, such as 2052, get the English one.
    const std::pair<uint32_t, const char*> files[] = {
        {1031, "ferrolin_GER.htm"}, {3082, "ferrolin_SPA.htm"}, {1034, "ferrolin_SPA.htm"}, {1036, "ferrolin_FRA.htm"},
        {1040, "ferrolin_ITA.htm"}, {1041, "ferrolin_JPN.htm"}, {1033, "ferrolin_ENG.htm"}, {2052, "ferrolin_ENG.htm"},
    };
    for (const auto& [lcid, file] : files) EXPECT_EQ(file, HelpFileName(lcid)) << lcid;
    // Swiss German, 2055, maps to the German dialog 1031, and ids without a translated dialog map
    // to 2048.
    const std::pair<uint32_t, uint16_t> languages[] = {{1031, 1031}, {2055, 1031}, {3082, 3082}, {1036, 1036},
                                                       {1040, 1040}, {1041, 1041}, {1033, 2048}, {0, 2048}};
    for (const auto& [lcid, language] : languages) EXPECT_EQ(language, DialogLanguage(lcid)) << lcid;

    UseEndpoints(kTwoEndpoints);
    root_.WriteProfile(R"({"lcid": 1031})");
    Driver driver;
    Script("click 1117\nclick 2\n");
    driver->controlPanel();
    std::vector<winplat::ShellExecuteRecord> opened = winplat::RecordedUi().shellExecutes;
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("open", opened[0].verb);
    // The file name is relative and the folder goes in separately, so the page is found whatever
    // the current directory is.
    EXPECT_EQ("ferrolin_GER.htm", opened[0].file);
    EXPECT_EQ(ProgramFolder() + "/help", opened[0].directory);
    EXPECT_NE(nullptr, opened[0].owner);
}

TEST_F(ConfigDialogTest, TheProbeShowsItsProgressInWindow129) {
    UseEndpoints(kTwoEndpoints);
    { Driver driver; }
    bool opened = false;
    for (const winplat::DialogRecord& record : winplat::RecordedUi().dialogs) {
        // Looks for a modeless record of the progress dialog. Constructing a driver is enough to
        // produce it, because the formats are probed then.
        opened = opened || (!record.modal && record.templateId == kProgressDialogId && record.result == 0);
    }
    EXPECT_TRUE(opened);

    ferrolin::LoadedTemplate loaded;
    ASSERT_EQ(0, ferrolin::LoadDialogTemplate(nullptr, kProgressDialogId, LANG_NEUTRAL, &loaded));
    winplat::DialogController window(loaded.dialog);
    ferrolin::ProbeProgress progress;
    // The name is set before a window is attached, so ShowIn has to bring over what was stored
    // earlier, along with the initial text and the bar's range.
    progress.SetName("Speakers (Sim)");
    progress.ShowIn(&window.Model());
    Json::Value shown = window.Dump();
    EXPECT_EQ("Analyze Audio Hardware ...", shown["labels"]["1107"].asString());
    EXPECT_EQ("Speakers (Sim)", shown["labels"]["1106"].asString());
    EXPECT_EQ(0, shown["progress"]["1105"]["min"].asInt());
    EXPECT_EQ(100, shown["progress"]["1105"]["max"].asInt());
    EXPECT_EQ(5, shown["progress"]["1105"]["step"].asInt());
    EXPECT_EQ(0, shown["progress"]["1105"]["pos"].asInt());
    // Once attached, changes go straight to the window: one step moves the bar from 0 to 5.
    progress.SetText("Checking 2 Channels, 44100 SPS, 16 BPS ...");
    progress.Step();
    shown = window.Dump();
    EXPECT_EQ("Checking 2 Channels, 44100 SPS, 16 BPS ...", shown["labels"]["1107"].asString());
    EXPECT_EQ(5, shown["progress"]["1105"]["pos"].asInt());
}

TEST(DialogTemplates, LinesThatCannotBeReadAreSkipped) {
    const std::string text =
        "# comment\r\ncaption A caption\nsize 10 20\n7 Button 1 2 3 4 OK now\n8 Unknown 1 2 3 4\n"
        "9 Button 1 2 3\n70000 Button 1 2 3 4\n10 Edit 1 2 3 99999\nx Static 1 2 3 4\n11 Static -1 0 5 5\n";
    ferrolin::LoadedTemplate loaded = ferrolin::ReadDialogTemplate(text.data(), text.size());
    EXPECT_EQ("A caption", loaded.dialog.caption);
    EXPECT_EQ(10, loaded.dialog.width);
    ASSERT_EQ(2u, loaded.dialog.controls.size());
    EXPECT_EQ(7, loaded.dialog.controls[0].id);
    EXPECT_STREQ("OK now", loaded.dialog.controls[0].text);
    EXPECT_EQ(11, loaded.dialog.controls[1].id);
    EXPECT_EQ(-1, loaded.dialog.controls[1].x);
}

}  // namespace
}  // namespace ferrolintest
