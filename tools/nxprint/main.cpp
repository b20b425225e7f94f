// nxprint IN.mid OUT.pdf [--piano] [--page K] [--lyrics FILE]: prints a MIDI file as the main
// program does and reports {"pages": n, "measures": m, "totalMs": t}.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "midi/text_encoding.h"
#include "notarix.h"
#include "quillon.h"
#include "quillon/pdf_writer.h"

namespace {

// The main program's print layout and print defaults.
constexpr int kLoadMode = 3;
constexpr int kPrintChordSize = 2;
constexpr int kPrintLyricSize = 4;
constexpr int kMarginTop = 50, kMarginBottom = 50, kMarginLeft = 98, kMarginRight = 80;
constexpr int kPrintArgs[7] = {3, 0, 1, 1, 3, 1, 1};

struct Options {
    std::string in;
    std::string out;
    bool piano = false;
    int page = -1;
    std::optional<std::string> lyricsFile;
};

int Usage(const std::string& problem) {
    std::cerr << "nxprint: " << problem << "\nusage: nxprint IN.mid OUT.pdf [--piano] [--page K] [--lyrics FILE]\n";
    return 2;
}

std::optional<int> ParsePage(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    return std::stoi(text);
}

// Empty when the arguments are good; otherwise the problem.
std::string ParseOptions(const std::vector<std::string>& args, Options* options) {
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--piano") {
            options->piano = true;
        } else if (arg == "--page" || arg == "--lyrics") {
            if (i + 1 >= args.size()) return arg + " needs a value";
            const std::string& value = args[++i];
            if (arg == "--lyrics") {
                options->lyricsFile = value;
            } else if (std::optional<int> page = ParsePage(value)) {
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
    if (files.size() != 2) return "wants IN.mid and OUT.pdf";
    options->in = files[0];
    options->out = files[1];
    return {};
}

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Print(const Options& options, const std::u16string& lyrics) {
    const std::u16string in = Utf8ToUtf16String(options.in.c_str());
    const std::u16string out = Utf8ToUtf16String(options.out.c_str());
    if (NX_SetMidiFile(in.c_str(), kLoadMode, false, -1) == 0) {
        std::cerr << "nxprint: cannot load " << options.in << "\n";
        return 1;
    }
    NX_SetPrintFontSize(kPrintChordSize, kPrintLyricSize);
    NX_SetPrintMargin(kMarginTop, kMarginBottom, kMarginLeft, kMarginRight);
    if (options.piano) NX_SetPianoMode(1);
    QL_SetPianoMode(options.piano);

    int pages = 0;
    {
        // Page breaks are measured with the printer's fonts, as the pages are drawn.
        quillon::PdfWriter measurer(u"/dev/null");
        const int* a = kPrintArgs;
        pages = options.lyricsFile ? QL_PrintToPDF1(a[0], a[1], a[2], a[3], a[4], a[5], a[6], out.c_str(),
                                                    options.page, 0, 0, lyrics.c_str(), true)
                                   : QL_PrintToPDF(a[0], a[1], a[2], a[3], a[4], a[5], a[6], out.c_str(),
                                                   options.page);
    }
    if (pages == 0) {
        std::cerr << "nxprint: no PDF pages written to " << options.out << "\n";
        return 1;
    }
    std::printf("{\"pages\": %d, \"measures\": %d, \"totalMs\": %d}\n", pages, NX_GetPartCount(),
                NX_GetTotalTime());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const std::string problem = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options);
    if (!problem.empty()) return Usage(problem);
    std::u16string lyrics;
    if (options.lyricsFile) {
        std::string text;
        if (!ReadText(*options.lyricsFile, &text)) return Usage("cannot read " + *options.lyricsFile);
        lyrics = Utf8ToUtf16String(text.c_str());
    }
    NX_Init();
    const int status = Print(options, lyrics);
    NX_Terminate();
    return status;
}
