/*
 * Appends events to the trace file. The path is read from the environment at each call, so tracing
 * can start, stop or move while the process runs.
 */
#include "platform/win/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <json/writer.h>

#include <cstdlib>

namespace winplat {
namespace {

const char* TracePath() {
    const char* path = std::getenv("WINPLAT_TRACE");
    return (path == nullptr || *path == 0) ? nullptr : path;
}

}  // namespace

bool TraceEnabled() { return TracePath() != nullptr; }

void TraceEvent(const std::string& source, Json::Value event) {
    const char* path = TracePath();
    if (path == nullptr) return;
    event["src"] = source;
    Json::StreamWriterBuilder builder;
    // Empty indentation keeps the object on one line, so the newline added below ends the event.
    builder["indentation"] = "";
    std::string line = Json::writeString(builder, event) + "\n";
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // O_APPEND keeps whole lines of separate processes apart.
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

}  // namespace winplat
