/*
 * Reads the arguments by position, option then driver index then force flag, and falls back to the
 * usage action when the option is not recognised.
 */
#include "brannick/command_line.h"

#include "brannick/wide_number.h"

namespace brannick {

Command ParseCommandLine(const std::vector<std::u16string>& args) {
    Command command;
    // No arguments keep the defaults: install driver 1 without force.
    if (args.empty()) return command;
    const std::u16string& option = args[0];
    const bool letter = option.size() == 2 && ((option[1] >= u'a' && option[1] <= u'z') || (option[1] >= u'A' && option[1] <= u'Z'));
    if (!letter || option[0] != u'-' || (option[1] != u'i' && option[1] != u'u')) {
        command.action = Action::Usage;
        return command;
    }
    command.action = option[1] == u'i' ? Action::Install : Action::Uninstall;
    // A negative number would wrap to a large index, which the installer rejects.
    if (args.size() > 1 && !args[1].empty()) command.driver = static_cast<uint32_t>(WideToLong(args[1]));
    // Only the second character counts, so "-f" and "/force" both set it.
    command.force = args.size() > 2 && args[2].size() > 1 && args[2][1] == u'f';
    return command;
}

const char* UsageText() {
    return "  format : Brannick -i[u|h] [0-1]\n"
           "    -i : Install ASIO driver\n"
           "    -u : Uninstall ASIO driver\n"
           "    -h : Show help\n"
           "  [0-1]\t: dll index(0-Tavrix, 1-Dravik)\n"
           "  example:\n"
           "    Brannick -i 0\n";
}

}  // namespace brannick
