// Runs the built nxdump and parses its JSON output.
#ifndef TOOLS_TESTS_NXDUMP_RUNNER_H
#define TOOLS_TESTS_NXDUMP_RUNNER_H

#include <json/json.h>

#include <string>

struct DumpRun {
    int status = -1;   // exit status, -1 when nxdump did not exit normally
    std::string out;   // standard output as printed
    Json::Value json;  // null when the output is not JSON
};

// args are shell words, already quoted where needed; standard error is dropped.
DumpRun RunNxdump(const std::string& args);

#endif
