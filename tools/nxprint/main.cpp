// nxprint IN.mid OUT.pdf [--piano] [--page K] [--lyrics FILE] [--view-mode N | --all] [--key S]: prints a
// MIDI file's piano staves (or a staff view mode's tracks, or every note track) as the main
// program prints and reports {"pages": n, "measures": m, "totalMs": t, "tracks": [...]}.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "midi/text_encoding.h"
#include "notarix.h"
#include "platform/core/file_replace.h"
#include "platform/core/heap_reserve.h"
#include "tools/nxprint/print_job.h"

namespace {

// Writes to standard error, which leaves standard output to the JSON report, and returns the exit
// status so that main can return the call directly.
int Usage(const std::string& problem) {
    std::cerr << "nxprint: " << problem << "\nusage: nxprint IN.mid OUT.pdf [--piano] [--page K] [--lyrics FILE] [--view-mode N | --all] [--key S]\n";
    return 2;
}

// The limit of six digits keeps std::stoi within int, so it cannot throw. Signs and blanks are
// refused; leading zeros are accepted, so "0012" is 12. --view-mode and --key use it too.
std::optional<int> ParsePage(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    return std::stoi(text);
}

constexpr int kLastViewMode = 19;
constexpr int kMaxKeyShift = 12;

// Semitones of the key control: -12 to 12, with or without a sign.
std::optional<int> ParseKeyShift(const std::string& text) {
    const bool hasSign = !text.empty() && (text[0] == '-' || text[0] == '+');
    const bool negative = hasSign && text[0] == '-';
    // The sign is cut off before the digits are parsed: "-5" gives 5, which is negated below. A
    // lone "-" leaves an empty text and "+-3" leaves "-3", and ParsePage refuses both.
    const std::optional<int> size = ParsePage(hasSign ? text.substr(1) : text);
    if (!size || *size > kMaxKeyShift) return {};
    return negative ? -*size : *size;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string TracksJson(const std::vector<nxprint::ShownStaff>& staves) {
    std::string out = "[";
    for (size_t i = 0; i < staves.size(); ++i) {
        if (i > 0) out += ", ";
        out += "{\"name\": " + JsonString(staves[i].name) + ", \"clef\": " + JsonString(staves[i].clef) + "}";
    }
    return out + "]";
}

// Empty when the arguments are good; otherwise the problem.
std::string ParseOptions(const std::vector<std::string>& args, nxprint::PrintJob* options, std::optional<std::string>* lyricsFile) {
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--piano") {
            options->piano = true;
        } else if (arg == "--all") {
            options->all = true;
        } else if (arg == "--page" || arg == "--lyrics" || arg == "--view-mode" || arg == "--key") {
            if (i + 1 >= args.size()) return arg + " needs a value";
            // Advancing the index consumes the value, so the loop does not read it as an option.
            // That is how --key -3 works although the value begins with a dash.
            const std::string& value = args[++i];
            if (arg == "--lyrics") {
                *lyricsFile = value;
            } else if (arg == "--key") {
                const std::optional<int> shift = ParseKeyShift(value);
                if (!shift) return "--key wants semitones from -12 to 12: " + value;
                options->keyShift = *shift;
            } else if (arg == "--view-mode") {
                const std::optional<int> mode = ParsePage(value);
                // Only the upper bound needs a test, since ParsePage accepts no sign.
                if (!mode || *mode > kLastViewMode) return "--view-mode wants a staff view mode from 0 to 19: " + value;
                options->viewMode = *mode;
            } else if (std::optional<int> page = ParsePage(value)) {
                // The condition above tests whether a number was parsed, not whether it is
                // non-zero, so page 0 is accepted.
                options->page = *page;
            } else {
                return "--page wants a page number from 0: " + value;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            files.push_back(arg);
        }
    }
    // The files are counted after the loop, so options may stand before, between or after them.
    if (files.size() != 2) return "wants IN.mid and OUT.pdf";
    // viewMode is an optional, so --view-mode 0 counts as given here as well.
    if (options->all && options->viewMode) return "--all and --view-mode exclude each other";
    options->in = files[0];
    options->out = files[1];
    return {};
}

// False means that the file could not be opened or that reading it failed; an empty file succeeds
// with an empty text.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    // A print touches a few megabytes, each page once: the heap grows in one step.
    platform::ReserveHeap(16u << 20);
    nxprint::PrintJob job;
    std::optional<std::string> lyricsFile;
    const std::string problem = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &job, &lyricsFile);
    if (!problem.empty()) return Usage(problem);
    // std::getenv returns null for a variable that is not set, and MessageLocale skips those.
    job.locale = nxprint::MessageLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    if (lyricsFile) {
        std::string text;
        // The lyrics are read before the engine starts, so this failure can return without
        // NX_Terminate.
        if (!ReadText(*lyricsFile, &text)) return Usage("cannot read " + *lyricsFile);
        job.lyrics = Utf8ToUtf16String(text.c_str());
    }
    // Nothing is written over a file the job reads.
    for (const std::string* input : {&job.in, lyricsFile ? &*lyricsFile : nullptr}) {
        // This check has to come before RunPrintJob, which writes the output. The lyrics entry is
        // null when --lyrics was not given.
        if (input != nullptr && platform::SameFile(*input, job.out)) {
            std::cerr << "nxprint: will not write " << job.out << ": it is the input file " << *input << "\n";
            return 1;
        }
    }
    // The engine is up only around the job; all the reporting below works from the result.
    NX_Init();
    const nxprint::PrintResult result = nxprint::RunPrintJob(job);
    NX_Terminate();
    // The checks follow the order of the job. A load failure comes first because the other fields
    // mean nothing without a song, and damage only warns, so the print can still succeed.
    if (!result.loaded) {
        std::cerr << "nxprint: cannot load " << job.in << ": " << result.loadError << "\n";
        return 1;
    }
    // The larger count serves as the total, so the message never reads more tracks than it names:
    // 3 read of 5 named gives "3 of its 5", while 3 read of 2 named gives "3 of its 3".
    if (result.damagedTracksRead > 0)
        std::cerr << "nxprint: " << job.in << " is damaged: printing what was read, " << result.damagedTracksRead
                  << " of its " << std::max(result.damagedTracksRead, result.damagedTracksNamed) << " tracks\n";
    if (!result.refused.empty()) {
        std::cerr << "nxprint: will not print " << job.in << ": " << result.refused << "\n";
        return 1;
    }
    if (!result.writeError.empty()) {
        std::cerr << "nxprint: cannot write " << job.out << ": " << result.writeError << "\n";
        return 1;
    }
    // Reached only when no write error was recorded, so zero pages here is put down to the song's
    // layout.
    if (result.pages == 0) {
        std::cerr << "nxprint: no PDF pages written to " << job.out << ": the song lays out no print page\n";
        return 1;
    }
    // The key appears only when a shift was asked for, because RunPrintJob reads it only then.
    const std::string key = job.keyShift != 0 ? ", \"key\": " + std::to_string(result.key) : std::string();
    std::printf("{\"pages\": %d, \"measures\": %d, \"totalMs\": %d, \"tracks\": %s%s}\n", result.pages,
                result.measures, result.totalMs, TracksJson(result.staves).c_str(), key.c_str());
    return 0;
}
