// brannick: installs (-i) or removes (-u) an ASIO driver; "brannick -h" shows the usage.
// Every outcome is reported as text; the exit code is always 0.
#include <cstdio>
#include <string>
#include <vector>

#include "brannick/command_line.h"
#include "brannick/file_operations.h"
#include "brannick/installer.h"
#include "brannick/os_label.h"
#include "platform/win/utf.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(winplat::Utf16FromUtf8(argv[i]));
    const bool wow64 = brannick::IsWow64();
    const brannick::Command command = brannick::ParseCommandLine(args);
    const std::string dashes = "-------------------------------";

    std::string out = "\n" + dashes + "\n시스템 버전 검사 : " + brannick::GetOsBitnessName(wow64) + "\n";
    if (command.action == brannick::Action::Usage) {
        out += brannick::UsageText();
    } else {
        const brannick::InstallerContext context{brannick::GetExeFolder(), wow64};
        out += command.action == brannick::Action::Install
                   ? brannick::InstallDriver(context, command.driver, command.force)
                   : brannick::UninstallDriver(context, command.driver);
        out += "\n" + dashes;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
