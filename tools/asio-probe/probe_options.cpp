/*
 * Turns the command line into ProbeOptions. Options and plain words may be mixed in any order:
 * options are stored as they are met, and the words are collected and checked at the end as a
 * command with its driver name. Parsing stops at the first problem with a message in *error, and
 * by then the earlier options have already been written to the result.
 */
#include "tools/asio-probe/probe_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace asioprobe {
namespace {

// Accepts text only if the whole of it is one finite number from least to most, both included;
// "48k" fails at the k. *value is left alone on failure, so defaults survive.
bool ReadNumber(const std::string& text, double least, double most, double* value) {
    // strtod would turn empty text into 0 with the end pointer on the terminator, which the check
    // below would take for a number.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double number = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". A nan passes both range comparisons, so isfinite has to
    // catch it.
    if (errno != 0 || *end != 0 || !std::isfinite(number) || number < least || number > most) return false;
    *value = number;
    return true;
}

// "sine:F" or "sine:F:DBFS"
bool ReadSignal(const std::string& text, StreamOptions* stream) {
    // For "sine:440:-12" the rest is "440:-12", giving 440 Hz at -12 dBFS. With no second colon
    // the substr below takes the whole rest and the level keeps its default.
    if (text.rfind("sine:", 0) != 0) return false;
    std::string rest = text.substr(5);
    size_t colon = rest.find(':');
    if (!ReadNumber(rest.substr(0, colon), 0.001, 1e6, &stream->signalHz)) return false;
    if (colon != std::string::npos && !ReadNumber(rest.substr(colon + 1), -200, 0, &stream->signalDbfs)) return false;
    stream->signal = true;
    return true;
}

// "K:R": setSampleRate(R) after K switches.
bool ReadRateChange(const std::string& text, StreamOptions* stream) {
    size_t colon = text.find(':');
    double after = 0;
    // The count must be whole and at least 1, since 0 stands for no rate change: "50:44100" is
    // taken, "0:44100" and "2.5:44100" are not.
    if (colon == std::string::npos || !ReadNumber(text.substr(0, colon), 1, 1e7, &after) || after != std::floor(after)) {
        return false;
    }
    stream->rateChangeAfter = static_cast<long>(after);
    return ReadNumber(text.substr(colon + 1), 1, 1e7, &stream->rateChangeTo);
}

}  // namespace

bool ParseProbeOptions(int argc, char** argv, ProbeOptions* options, std::string* error) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool takesValue = arg == "--timeout" || arg == "--size" || arg == "--rate" || arg == "--buffers" ||
                          arg == "--signal" || arg == "--record" || arg == "--rate-change";
        if (!takesValue) {
            if (arg.rfind("--", 0) == 0) {
                *error = "unknown option " + arg;
                return false;
            }
            words.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return false;
        }
        // The next word is taken as the value whatever it looks like, so "--size --rate" fails as
        // a bad value for --size.
        std::string value = argv[++i];
        double number = 0;
        bool ok = true;
        // In the branches with a comma, ok is assigned first and the converted number after it. On
        // failure number is still 0, so the cast is harmless, and the range limits keep accepted
        // values within the target type.
        if (arg == "--timeout") ok = ReadNumber(value, 0.001, 86400, &options->timeoutSeconds);
        else if (arg == "--size") ok = ReadNumber(value, 1, 1 << 20, &number), options->stream.frames = static_cast<int>(number);
        else if (arg == "--rate") ok = ReadNumber(value, 1, 1e7, &options->stream.rate);
        else if (arg == "--buffers") ok = ReadNumber(value, 1, 1e7, &number), options->stream.buffers = static_cast<long>(number);
        else if (arg == "--signal") ok = ReadSignal(value, &options->stream);
        else if (arg == "--rate-change") ok = ReadRateChange(value, &options->stream);
        else options->stream.recordPath = value;
        // The cast has already cut off a fraction, so 256.5 stored 256; comparing number with its
        // floor rejects it here.
        if (!ok || (arg == "--size" && number != std::floor(number)) || (arg == "--buffers" && number != std::floor(number))) {
            *error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    if (words.empty()) {
        *error = "no command";
        return false;
    }
    options->command = words[0];
    bool named = options->command == "info" || options->command == "panel" || options->command == "stream";
    // list takes no name. Stream options given with another command are still parsed and checked,
    // though that command does not use them.
    if (options->command == "list" && words.size() == 1) return true;
    if (named && words.size() == 2) {
        options->driver = words[1];
        return true;
    }
    *error = "usage: asio-probe list | info NAME | panel NAME | stream NAME [--size B] [--rate R] [--buffers N] "
             "[--signal sine:F[:DBFS]] [--record FILE.wav] [--rate-change K:R] [--timeout S]";
    return false;
}

}  // namespace asioprobe
