/*
 * Forks a child that takes its limits, runs the work and sends the text back through a pipe,
 * leaving the parent's own limits and user unchanged.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr int kChildFailed = 3;

bool TakeLimits(const ChildLimits& limits) {
    if (limits.maxFileBytes >= 0) {
        // With the signal ignored, a write past the limit fails with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(limits.maxFileBytes), static_cast<rlim_t>(limits.maxFileBytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    }
    // The group goes first, because after setuid the child may no longer change it.
    if (limits.userId >= 0 && (setgid(static_cast<gid_t>(limits.userId)) != 0 || setuid(static_cast<uid_t>(limits.userId)) != 0))
        return false;
    return true;
}

}  // namespace

std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "child failed";
    const pid_t pid = fork();
    if (pid < 0) return "child failed";
    if (pid == 0) {
        close(fds[0]);
        if (!TakeLimits(limits)) _exit(kChildFailed);
        const std::string answer = work();
        const bool sent = write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        // _exit skips the exit handlers and stream buffers copied from the parent.
        _exit(sent ? 0 : kChildFailed);
    }
    // Without this close, read would never see the end of the pipe.
    close(fds[1]);
    std::string answer;
    char buffer[256];
    // Drained before waitpid, so an answer larger than the pipe cannot block both processes.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "child failed";
}

}  // namespace testsupport
