// The asio-probe commands; each fills one JSON object and gives the exit code.
#ifndef TOOLS_ASIO_PROBE_PROBE_COMMANDS_H
#define TOOLS_ASIO_PROBE_PROBE_COMMANDS_H

#include <json/value.h>

#include <string>

#include "tools/asio-probe/probe_options.h"

namespace asioprobe {

constexpr int kExitOk = 0;
constexpr int kExitCheckFailed = 1;  // also the time-out
constexpr int kExitUsage = 2;
constexpr int kExitNoDriver = 3;     // missing or not loadable

int ListDrivers(Json::Value* out);
int DescribeDriver(const std::string& name, Json::Value* out);
// init, then controlPanel: {"controlPanel": result}.
int OpenDriverPanel(const std::string& name, Json::Value* out);
int StreamDriver(const std::string& name, const StreamOptions& options, double timeoutSeconds, Json::Value* out);

}  // namespace asioprobe

#endif
