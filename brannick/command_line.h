// What the command line asks for: "-i", "-u" or the usage text, a driver index and "-f".
#ifndef BRANNICK_COMMAND_LINE_H
#define BRANNICK_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <vector>

namespace brannick {

enum class Action { Install, Uninstall, Usage };

struct Command {
    Action action = Action::Install;
    uint32_t driver = 1;  // any value; only 0 and 1 name a driver
    bool force = false;
};

// The arguments after the program name.
Command ParseCommandLine(const std::vector<std::u16string>& args);

// The seven usage lines, each ending in a line break.
const char* UsageText();

}  // namespace brannick

#endif
