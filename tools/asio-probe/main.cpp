// asio-probe: lists the registered ASIO drivers, describes one, opens its control panel, or
// streams through it.
// Prints one JSON object. Exit codes: 0 success; 1 a check failed or --timeout (default 30 s)
// passed; 2 usage; 3 driver missing or not loadable.
#include <json/writer.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "platform/com/com.h"
#include "tools/asio-probe/probe_commands.h"
#include "tools/asio-probe/probe_options.h"

namespace {

std::string Render(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, value) + "\n";
}

// Ends the process when a driver call does not return in time (a stream ends itself earlier).
void StartWatchdog(double seconds, std::atomic<bool>* finished) {
    std::thread([seconds, finished] {
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds + 5.0));
        while (std::chrono::steady_clock::now() < deadline) {
            if (finished->load()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Json::Value timeout;
        timeout["error"] = "timed out";
        std::string text = Render(timeout);
        ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        (void)written;
        _exit(asioprobe::kExitCheckFailed);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    asioprobe::ProbeOptions options;
    std::string error;
    if (!asioprobe::ParseProbeOptions(argc, argv, &options, &error)) {
        Json::Value usage;
        usage["error"] = error;
        std::cout << Render(usage);
        return asioprobe::kExitUsage;
    }
    static std::atomic<bool> finished{false};
    StartWatchdog(options.timeoutSeconds, &finished);
    win::CoInitialize(nullptr);
    Json::Value out(Json::objectValue);
    int status = asioprobe::kExitOk;
    if (options.command == "list") status = asioprobe::ListDrivers(&out);
    else if (options.command == "info") status = asioprobe::DescribeDriver(options.driver, &out);
    else if (options.command == "panel") status = asioprobe::OpenDriverPanel(options.driver, &out);
    else status = asioprobe::StreamDriver(options.driver, options.stream, options.timeoutSeconds, &out);
    win::CoFreeUnusedLibraries();
    win::CoUninitialize();
    finished = true;
    std::cout << Render(out);
    return status;
}
