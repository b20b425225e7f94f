// Runs a piece of a test in a child process under limits the test must not live with itself.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>

namespace testsupport {

struct ChildLimits {
    long maxFileBytes = -1;  // RLIMIT_FSIZE (with SIGXFSZ ignored): a full disk; -1 none
    int userId = -1;         // the user the child runs as (the parent must be root); -1 the same
};

// Runs work in a forked child under the limits and returns the text it answered; "child failed"
// when the child did not finish normally or could not take the limits.
std::string RunInChild(const ChildLimits& limits, const std::function<std::string()>& work);

}  // namespace testsupport

#endif
