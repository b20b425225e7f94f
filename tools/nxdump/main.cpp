/*
 * Collects the registered options and steps, parses the command line, and prints the result of the
 * run as JSON on standard output. Options and steps arrive through RegisterOption and RegisterStep
 * during static initialization, so both lists are complete when main starts. main first checks the
 * whole command line, then runs the chosen options, reads the file and runs the steps, all on one
 * DumpContext. Usage errors exit with 2 and print no JSON; a failed read or step still prints the
 * JSON, with an "error" entry, and exits with 1.
 */
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>

#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// A local static is built on first use. A namespace-level vector might not exist yet when another
// file's static initializer registers into it.
std::vector<OptionSpec>& Options() {
    static std::vector<OptionSpec> options;
    return options;
}

std::vector<DumpStep>& Steps() {
    static std::vector<DumpStep> steps;
    return steps;
}

void PrintUsage() {
    std::cerr << "usage: nxdump [options] [FILE]\n";
    for (const OptionSpec& option : Options())
        std::cerr << "  " << option.name << (option.help.empty() ? "" : " " + option.help) << "\n";
}

}  // namespace

bool RegisterOption(OptionSpec option) {
    Options().push_back(std::move(option));
    return true;
}

bool RegisterStep(DumpStep step) {
    Steps().push_back(std::move(step));
    return true;
}

void RecordCall(DumpContext& ctx, const std::string& function, const Json::Value& args,
                const Json::Value& result) {
    Json::Value call;
    call["function"] = function;
    call["args"] = args;
    call["result"] = result;
    ctx.calls.append(call);
}

std::string ValidUtf8(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
        // continuation byte such as 0x80 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = n > 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            out.append(text, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped after a bad sequence, so a good character right behind it
            // survives: C3 41 becomes U+FFFD followed by "A".
            ++i;
        }
    }
    return out;
}

std::string HexBytes(const unsigned char* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xF];
    }
    return out;
}

bool ParseInt(const std::string& text, int* value) {
    try {
        size_t used = 0;
        // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. Text without a
        // number, or too large for a long, throws and ends in the catch.
        long parsed = std::stol(text, &used, 0);
        // The used count refuses trailing characters as in "12a"; the range check matters where
        // long is wider than int.
        if (used != text.size() || parsed < INT32_MIN || parsed > INT32_MAX) return false;
        *value = static_cast<int>(parsed);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace nxdump

int main(int argc, char** argv) {
    using namespace nxdump;
    DumpContext ctx;
    // The pointers refer into the Options() vector, so no option may be registered once parsing
    // has begun: growth of the vector would invalidate them.
    std::vector<std::pair<const OptionSpec*, std::vector<std::string>>> chosen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is not an option and is taken as FILE.
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionSpec* matched = nullptr;
            for (const OptionSpec& option : Options())
                if (option.name == arg) matched = &option;
            if (matched == nullptr || i + matched->argCount >= argc) {
                if (matched == nullptr) std::cerr << "nxdump: unknown option " << arg << "\n";
                else std::cerr << "nxdump: " << arg << " needs " << matched->argCount << " argument(s)\n";
                PrintUsage();
                return 2;
            }
            // Values are taken as they stand, so one may begin with a dash, as in --note-scale -1.
            std::vector<std::string> values(argv + i + 1, argv + i + 1 + matched->argCount);
            i += matched->argCount;
            chosen.emplace_back(matched, values);
        } else if (!ctx.hasFile) {
            ctx.hasFile = true;
            ctx.file = arg;
        } else {
            std::cerr << "nxdump: more than one FILE\n";
            PrintUsage();
            return 2;
        }
    }

    ctx.root["nxdump"] = 1;
    ctx.root["file"] = ctx.hasFile ? Json::Value(ctx.file) : Json::Value();
    // The size stays null unless the file is read in full.
    ctx.root["size"] = Json::Value();
    for (auto& [matched, values] : chosen) {
        std::string error;
        if (!matched->run(ctx, values, &error)) {
            std::cerr << "nxdump: " << matched->name << ": " << error << "\n";
            PrintUsage();
            return 2;
        }
    }

    bool ok = true;
    if (ctx.hasFile) {
        std::ifstream in(ctx.file, std::ios::binary);
        bool read = static_cast<bool>(in);
        // A folder opens but throws at the first read.
        try {
            if (read) ctx.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            read = false;
        }
        if (!read || in.bad()) {
            ctx.error = "cannot read " + ctx.file;
            ok = false;
        } else {
            ctx.root["size"] = static_cast<Json::UInt64>(ctx.bytes.size());
        }
    }
    // The stable sort keeps steps of equal order in the order they were registered.
    std::stable_sort(Steps().begin(), Steps().end(),
                     [](const DumpStep& a, const DumpStep& b) { return a.order < b.order; });
    for (const DumpStep& step : Steps()) {
        if (!ok) break;
        ok = step.run(ctx);
    }
    // The calls are copied into the root only now, so that those recorded by options and by steps
    // are both included.
    ctx.root["calls"] = ctx.calls;
    if (!ok) ctx.root["error"] = ctx.error.empty() ? "failed" : ctx.error;

    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true;
    writer["indentation"] = "  ";
    std::unique_ptr<Json::StreamWriter> out(writer.newStreamWriter());
    out->write(ctx.root, &std::cout);
    std::cout << "\n";
    return ok ? 0 : 1;
}
