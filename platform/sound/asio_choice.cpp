/*
 * Picks one installed driver's name by precedence, comparing without regard to case but returning
 * the listed spelling, which is the one AsioOutput::Open uses to open the driver.
 */
#include "platform/sound/asio_choice.h"

#include <strings.h>

#include <algorithm>

namespace sonteq {

std::string PickAsioDriver(const std::vector<std::string>& listed, const std::string& wanted) {
    auto find = [&listed](const std::string& name) {
        return std::find_if(listed.begin(), listed.end(),
                            [&name](const std::string& entry) { return strcasecmp(entry.c_str(), name.c_str()) == 0; });
    };
    if (!wanted.empty()) {
        auto entry = find(wanted);
        // A driver asked for by name is never replaced by another one.
        return entry == listed.end() ? std::string() : *entry;
    }
    for (const char* preferred : {"Dravik v1", "Ferrolin"}) {
        auto entry = find(preferred);
        if (entry != listed.end()) return *entry;
    }
    return listed.empty() ? std::string() : listed.front();
}

}  // namespace sonteq
