/*
 * Starts nxdump through the shell, collects its standard output to the end, then takes the exit
 * status and parses the text as JSON.
 */
#include "tools/tests/nxdump_runner.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

DumpRun RunNxdump(const std::string& args) {
    DumpRun run;
    std::string command = std::string(NXDUMP_PATH) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    int raw = pclose(pipe);
    // An exit code lies between 0 and 255, so -1 cannot be mistaken for one.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream in(run.out);
    Json::parseFromStream(reader, in, &run.json, &errors);
    return run;
}
