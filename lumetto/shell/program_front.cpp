// The program as it is started: it holds the quit signals back and runs the program file beside
// it in its place. Loading the program's libraries takes a while, longer on a busy machine; a
// quit signal sent meanwhile stays pending instead of ending the program, and the program takes
// it once its handlers are in place (QuitSignals), as it takes any later one.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "shell/quit_signal_list.h"

namespace {

// The program file's name, beside this one.
constexpr char kProgramName[] = "lumetto-program";

}  // namespace

int main(int, char** argv) {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kQuitSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, nullptr);

    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        std::perror("lumetto: /proc/self/exe");
        return 127;
    }
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    const size_t folder = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folder + sizeof kProgramName > sizeof path) {
        std::fprintf(stderr, "lumetto: path too long\n");
        return 127;
    }
    std::memcpy(path + folder, kProgramName, sizeof kProgramName);
    // The same process: its id, arguments (argv[0] names the application) and pending signals stay.
    execv(path, argv);
    std::perror(path);
    return 127;
}
