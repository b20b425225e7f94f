/*
 * Picks the state folder from three environment variables tried in turn, where one set to an empty
 * string counts as unset.
 */
#include "platform/win/state_root.h"

#include <cstdlib>

namespace winplat {
namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string StateRoot() {
    std::string root = Variable("WINPLAT_ROOT");
    if (!root.empty()) return root;
    std::string data = Variable("XDG_DATA_HOME");
    if (!data.empty()) return data + "/winplat";
    std::string home = Variable("HOME");
    // With HOME unset or empty this gives /tmp/.local/share/winplat.
    return (home.empty() ? std::string("/tmp") : home) + "/.local/share/winplat";
}

}  // namespace winplat
