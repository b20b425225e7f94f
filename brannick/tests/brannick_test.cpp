#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "brannick/version_text.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/win/utf.h"
#include "platform/win/version_record.h"

namespace {

namespace fs = std::filesystem;
using winplattest::ReadWholeFile;

const std::string kDashes = "-------------------------------";
const std::string kDravikSuccess =
    "\n32bit Dravik v1 설치 \t- 성공 !\n\t\t\t\t- 새 버전 = 2.1.0.0\n";
const std::string kDravikInstalled = "\n* Dravik v1 드라이버 설치 성공! 드라이버를 리용할수 있습니다. *\n";
const std::string kDravikNotInstalled = "\n* Dravik v1 드라이버 설치 실패! 드라이버를 리용할수 없습니다. *\n";
const std::string kDravikRemoved = "\n* Dravik v1 드라이버 해제가 성과적으로 진행되였습니다.*\n";
const std::string kUsage =
    "  format : Brannick -i[u|h] [0-1]\n    -i : Install ASIO driver\n    -u : Uninstall ASIO driver\n"
    "    -h : Show help\n  [0-1]\t: dll index(0-Tavrix, 1-Dravik)\n  example:\n    Brannick -i 0\n";

std::string Header(const std::string& label) { return "\n" + kDashes + "\n시스템 버전 검사 : " + label + "\n"; }
std::string Report(const std::string& body, const std::string& label = "Win7_32bit") {
    return Header(label) + body + "\n" + kDashes;
}
std::string SameVersion(const std::string& installed) {
    return "\n32bit Dravik v1 설치 \t- 드라이버가 이미 설치되여 있습니다. -\n\t\t\t\t- 설치된 버전 = " + installed +
           "\n\t\t\t\t- 새로 설치하려는 버전 = 2.1.0.0\n" + kDravikInstalled;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of a command line.
std::string Run(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int result = ::pclose(pipe);
    if (status != nullptr) *status = WEXITSTATUS(result);
    return out;
}

// A fresh simulated Windows with typical.reg imported and a copy of the program in its own folder.
class Machine {
public:
    Machine() : program_(root_.path() + "/programs/virellan") {
        fs::create_directories(program_);
        fs::copy_file(BRANNICK_PATH, program_ + "/brannick");
        Run(Quoted(REGTOOL_PATH) + " import " + Quoted(TYPICAL_REG));
        before_ = root_.path() + "/before.reg";
        winplattest::WriteWholeFile(before_, Registry());
    }

    void Profile(const std::string& json) const { root_.WriteProfile(json); }
    std::string Brannick(const std::vector<std::string>& args, int* status = nullptr) const {
        std::string command = Quoted(program_ + "/brannick");
        for (const std::string& arg : args) command += " " + Quoted(arg);
        return Run(command, status);
    }
    std::string Registry() const { return Run(Quoted(REGTOOL_PATH) + " dump"); }
    std::string RegistryChanges() const { return Run(Quoted(REGTOOL_PATH) + " diff " + Quoted(before_)); }
    std::string Regtool(const std::string& args) const { return Run(Quoted(REGTOOL_PATH) + " " + args); }
    std::string Folder(const std::string& driver) const { return program_ + "/" + driver; }
    const std::string& root() const { return root_.path(); }

private:
    winplattest::SimRoot root_;
    std::string program_;
    std::string before_;
};

// The installed driver file replaced by a library whose record says `version` ("" : no record).
void ReplaceInstalled(const Machine& machine, const std::string& version) {
    std::string path = machine.Folder("Dravik v1") + "/Dravik.dll";
    fs::remove(path);
    if (version.empty()) {
        winplattest::WriteWholeFile(path, "not a library");
        return;
    }
    fs::copy_file(TAVRIX_PATH, path);
    std::string why;
    ASSERT_TRUE(winplat::StampVersionSection(path, winplat::RecordForVersionText(winplat::Utf16FromUtf8(version)), &why))
        << why;
}

void Install(const Machine& machine) { machine.Brannick({}); }

struct Case {
    const char* name;
    const char* profile;
    std::function<void(const Machine&)> before;
    std::vector<std::string> args;
    std::string expected;
    std::function<void(const Machine&)> after;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void ExpectInstalledDravik(const Machine& machine) {
    std::string folder = machine.Folder("Dravik v1");
    EXPECT_EQ(ReadWholeFile(folder + "/Dravik.dll"), ReadWholeFile(DRAVIK_PATH));
    EXPECT_FALSE(fs::exists(folder + "/~Dravik.dll"));
    std::string registry = machine.Registry();
    const std::string clsid = "{F613633D-6F16-4BF5-8830-B43A2D315C4C}";
    EXPECT_NE(registry.find("[HKLM\\SOFTWARE\\ASIO\\Dravik v1]\n\"CLSID\"=REG_SZ(76):\"" + clsid +
                            "\"\n\"Description\"=REG_SZ(18):\"Dravik v1\"\n"),
              std::string::npos)
        << registry;
    EXPECT_NE(registry.find("[HKLM\\SOFTWARE\\Classes\\CLSID\\" + clsid + "]\n@=REG_SZ(18):\"Dravik v1\"\n"),
              std::string::npos);
    std::string server = folder + "/Dravik.dll";
    EXPECT_NE(registry.find("[HKLM\\SOFTWARE\\Classes\\CLSID\\" + clsid + "\\InprocServer32]\n@=REG_SZ(" +
                            std::to_string(2 * winplat::Utf16FromUtf8(server).size()) + "):\"" + server +
                            "\"\n\"ThreadingModel\"=REG_SZ(18):\"Apartment\"\n"),
              std::string::npos)
        << registry;
    EXPECT_NE(Run(Quoted(ASIO_PROBE_PATH) + " list").find("\"Dravik v1\""), std::string::npos);
}

void ExpectDravikFile(const Machine& machine, const std::string& version) {
    std::string path = machine.Folder("Dravik v1") + "/Dravik.dll";
    EXPECT_EQ(winplat::Utf8FromUtf16(brannick::QueryFileVersion(winplat::Utf16FromUtf8(path))), version);
    EXPECT_FALSE(fs::exists(machine.Folder("Dravik v1") + "/~Dravik.dll"));
}

std::vector<Case> Cases() {
    const char* wow64 = R"({"wow64": true})";
    return {
        {"install", "{}", nullptr, {}, Report(kDravikSuccess + kDravikInstalled), ExpectInstalledDravik},
        {"second install", "{}", Install, {}, Report(SameVersion("2.1.0.0")), ExpectInstalledDravik},
        {"forced install", "{}", Install, {"-i", "1", "-f"},
         Report(kDravikSuccess + "\t\t\t\t- 이전 버전 = 2.1.0.0\n" + kDravikInstalled), ExpectInstalledDravik},
        {"older installed", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, "2.0.10"); }, {},
         Report(kDravikSuccess + "\t\t\t\t- 이전 버전 = 2.0.10\n" + kDravikInstalled), ExpectInstalledDravik},
        {"newer installed", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, "2.2"); }, {},
         Report("\n32bit Dravik v1 설치 \t- 현재 설치된 버전 보다 낡은 버전을 설치하려고 합니다. -\n"
                "\t\t\t\t- 설치된 버전 = 2.2\n\t\t\t\t- 새로 설치하려는 버전 = 2.1.0.0\n" + kDravikInstalled),
         [](const Machine& m) { ExpectDravikFile(m, "2.2"); }},
        {"newer installed, forced", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, "2.2"); },
         {"-i", "1", "-f"}, Report(kDravikSuccess + "\t\t\t\t- 이전 버전 = 2.2\n" + kDravikInstalled),
         ExpectInstalledDravik},
        {"shorter same version", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, "2.1"); }, {},
         Report(SameVersion("2.1")), [](const Machine& m) { ExpectDravikFile(m, "2.1"); }},
        {"same version with a note", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, "2.1.0.0 (b7)"); },
         {}, Report(SameVersion("2.1.0.0")), [](const Machine& m) { ExpectDravikFile(m, "2.1.0.0 (b7)"); }},
        {"no record, forced", "{}", [](const Machine& m) { Install(m); ReplaceInstalled(m, ""); }, {"-i", "1", "-f"},
         Report(SameVersion("")), [](const Machine& m) { ExpectDravikFile(m, ""); }},
        {"registered file missing", "{}",
         [](const Machine& m) { Install(m); fs::remove(m.Folder("Dravik v1") + "/Dravik.dll"); }, {},
         Report(kDravikSuccess + kDravikInstalled), ExpectInstalledDravik},
        {"uninstall", "{}", Install, {"-u"}, Report("\n32bit Dravik v1 해제 - 성공 !\n" + kDravikRemoved),
         [](const Machine& m) {
             EXPECT_FALSE(fs::exists(m.Folder("Dravik v1")));
             EXPECT_EQ(m.RegistryChanges(), "");
         }},
        {"uninstall, nothing registered", "{}", nullptr, {"-u"},
         Report("\n32bit Dravik v1 해제 - 성공 !\n" + kDravikRemoved),
         [](const Machine& m) { EXPECT_EQ(m.RegistryChanges(), ""); }},
        {"wow64 install", wow64, nullptr, {"-i", "1"},
         Report(kDravikSuccess + "\n" + kDravikInstalled, "Win7_64bit"),
         [](const Machine& m) {
             EXPECT_EQ(ReadWholeFile(m.Folder("Dravik v1") + "/Dravik.dll"), ReadWholeFile(DRAVIK_PATH));
             std::string changes = "\n" + m.RegistryChanges();
             EXPECT_NE(changes.find("+[HKLM\\SOFTWARE\\Wow6432Node\\ASIO\\Dravik v1]"), std::string::npos) << changes;
             EXPECT_NE(changes.find("+[HKLM\\SOFTWARE\\Classes\\Wow6432Node\\CLSID\\{F613633D"), std::string::npos);
             for (size_t at = 0; (at = changes.find("\n+[", at)) != std::string::npos; ++at) {
                 EXPECT_NE(changes.substr(at, 40).find("Wow6432Node"), std::string::npos) << changes.substr(at, 80);
             }
         }},
        {"wow64 uninstall", wow64, Install, {"-u"},
         Report("\n32bit Dravik v1 해제 - 성공 !\n\n64bit Dravik v1 해제 - 성공 !\n" + kDravikRemoved, "Win7_64bit"),
         [](const Machine& m) {
             EXPECT_FALSE(fs::exists(m.Folder("Dravik v1")));
             // Only the emptied list and class roots of the 32-bit view remain.
             EXPECT_EQ(m.RegistryChanges(),
                       "+[HKLM\\SOFTWARE\\Classes\\Wow6432Node]\n+[HKLM\\SOFTWARE\\Classes\\Wow6432Node\\CLSID]\n"
                       "+[HKLM\\SOFTWARE\\Wow6432Node]\n+[HKLM\\SOFTWARE\\Wow6432Node\\ASIO]\n");
         }},
        {"wow64 tavrix", wow64, nullptr, {"-i", "0"},
         Report("\n\n64bit TAVRIX v2 설치 \t- 성공 !\n\t\t\t\t- 새 버전 = 2.4.0.0\n"
                "\n* TAVRIX v2 드라이버 설치 성공! 드라이버를 리용할수 있습니다. *\n",
                "Win7_64bit"),
         [](const Machine& m) {
             EXPECT_EQ(ReadWholeFile(m.Folder("TAVRIX v2") + "/tavrix64.dll"), ReadWholeFile(TAVRIX64_PATH));
             EXPECT_FALSE(fs::exists(m.Folder("TAVRIX v2") + "/tavrix.dll"));
             EXPECT_EQ(m.RegistryChanges().find("Wow6432Node"), std::string::npos);
         }},
        {"usage -h", "{}", nullptr, {"-h"}, Header("Win7_32bit") + kUsage, nullptr},
        {"usage -x", "{}", nullptr, {"-x"}, Header("Win7_32bit") + kUsage, nullptr},
        {"usage i", "{}", nullptr, {"i"}, Header("Win7_32bit") + kUsage, nullptr},
        {"usage -ix", "{}", nullptr, {"-ix", "1"}, Header("Win7_32bit") + kUsage, nullptr},
        {"server 2003 label", R"({"windows": [5, 2], "productType": 3, "wow64": null})", nullptr, {"-h"},
         Header("WinServer2003_32bit") + kUsage, nullptr},
        {"index 2", "{}", nullptr, {"-i", "2"}, Report("실패 : 파라메터 입력이 잘못되였습니다.\n"), nullptr},
        {"index -1", "{}", nullptr, {"-i", "-1"}, Report("실패 : 파라메터 입력이 잘못되였습니다.\n"), nullptr},
        {"index x", "{}", nullptr, {"-i", "x"},
         Report("\n32bit TAVRIX v2 설치 \t- 성공 !\n\t\t\t\t- 새 버전 = 2.4.0.0\n"
                "\n* TAVRIX v2 드라이버 설치 성공! 드라이버를 리용할수 있습니다. *\n"),
         [](const Machine& m) {
             EXPECT_EQ(ReadWholeFile(m.Folder("TAVRIX v2") + "/tavrix.dll"), ReadWholeFile(TAVRIX_PATH));
         }},
        {"not an administrator", R"({"admin": false})", nullptr, {},
         Report("\n32bit Dravik v1 설치 \t[5] - 드라이버 등록 오유가 발생하였습니다. -\n" + kDravikNotInstalled),
         [](const Machine& m) {
             EXPECT_EQ(ReadWholeFile(m.Folder("Dravik v1") + "/Dravik.dll"), ReadWholeFile(DRAVIK_PATH));
             EXPECT_EQ(m.RegistryChanges(), "");
         }},
        {"foreign path", "{}",
         [](const Machine& m) {
             Install(m);
             fs::create_directories(m.root() + "/elsewhere");
             fs::copy_file(DRAVIK_PATH, m.root() + "/elsewhere/Dravik.dll");
             m.Regtool("set 'HKLM\\SOFTWARE\\Classes\\CLSID\\{F613633D-6F16-4BF5-8830-B43A2D315C4C}\\InprocServer32' @ REG_SZ " +
                       Quoted(m.root() + "/elsewhere/Dravik.dll"));
         },
         {"-u"},
         Report("\n32bit Dravik v1 해제 - [5] : 드라이버 파일 삭제에 실패하였습니다.\n"
                "\n* Dravik v1 드라이버 해제가 실패하였습니다.*\n"),
         [](const Machine& m) {
             EXPECT_TRUE(fs::exists(m.root() + "/elsewhere/Dravik.dll"));
             EXPECT_TRUE(fs::exists(m.Folder("Dravik v1") + "/Dravik.dll"));
             EXPECT_NE(m.Registry().find("[HKLM\\SOFTWARE\\ASIO\\Dravik v1]"), std::string::npos);
         }},
    };
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, PrintsItsReportAndLeavesFilesAndKeys) {
    const Case& c = GetParam();
    Machine machine;
    machine.Profile(c.profile);
    if (c.before) c.before(machine);
    int status = -1;
    EXPECT_EQ(machine.Brannick(c.args, &status), c.expected);
    EXPECT_EQ(status, 0);
    if (c.after) c.after(machine);
}

INSTANTIATE_TEST_SUITE_P(Brannick, CommandLine, testing::ValuesIn(Cases()), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(Brannick, RemovalDeletesLinksWithoutFollowingThem) {
    Machine machine;
    Install(machine);
    std::string outside = machine.root() + "/keep";
    fs::create_directories(outside);
    winplattest::WriteWholeFile(outside + "/precious.txt", "keep me");
    fs::create_directory_symlink(outside, machine.Folder("Dravik v1") + "/link");
    EXPECT_EQ(machine.Brannick({"-u"}), Report("\n32bit Dravik v1 해제 - 성공 !\n" + kDravikRemoved));
    EXPECT_FALSE(fs::exists(machine.Folder("Dravik v1")));
    EXPECT_EQ(ReadWholeFile(outside + "/precious.txt"), "keep me");
}

TEST(Brannick, InstallTracesItsArgumentsToTheDebugSink) {
    Machine machine;
    std::string sink = machine.root() + "/debug.txt";
    ::setenv("NOTARIX_DEBUG", sink.c_str(), 1);
    machine.Brannick({"-i", "-1", "-f"});
    machine.Brannick({"-u", "0"});
    ::unsetenv("NOTARIX_DEBUG");
    EXPECT_EQ(ReadWholeFile(sink), "bForce = 1, nIndex = -1\r\n");
}

TEST(BrannickVersions, ComparisonOverTheCommonParts) {
    struct Row {
        const char16_t* installed;
        const char16_t* carried;
        brannick::VersionOrder order;
    };
    const Row rows[] = {
        {u"2.0.1", u"2.0.10", brannick::VersionOrder::CarriedNewer},
        {u"2.1", u"2.0.9", brannick::VersionOrder::InstalledNewer},
        {u"2.0", u"2.0.0", brannick::VersionOrder::Same},
        {u"", u"2.1.0.0", brannick::VersionOrder::Same},
        {u"2.x.5", u"2.0.4", brannick::VersionOrder::InstalledNewer},
        {u"99999999999.0", u"2147483647.1", brannick::VersionOrder::CarriedNewer},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(brannick::CompareVersionTexts(row.installed, row.carried), row.order)
            << winplat::Utf8FromUtf16(row.installed) << " against " << winplat::Utf8FromUtf16(row.carried);
    }
}

}  // namespace
