// asio-probe's command line.
#ifndef TOOLS_ASIO_PROBE_PROBE_OPTIONS_H
#define TOOLS_ASIO_PROBE_PROBE_OPTIONS_H

#include <string>

namespace asioprobe {

struct StreamOptions {
    int frames = 0;          // 0: the driver's preferred size
    double rate = 0;         // 0: leave the driver's rate
    long buffers = 100;
    bool signal = false;
    double signalHz = 0;
    double signalDbfs = -6;
    std::string recordPath;  // empty: no recording
    long rateChangeAfter = 0;  // switches before setSampleRate(rateChangeTo); 0: none
    double rateChangeTo = 0;
};

struct ProbeOptions {
    std::string command;     // list, info, panel, stream
    std::string driver;
    double timeoutSeconds = 30;
    StreamOptions stream;
};

// False with the reason in *error for a bad command line.
bool ParseProbeOptions(int argc, char** argv, ProbeOptions* options, std::string* error);

}  // namespace asioprobe

#endif
