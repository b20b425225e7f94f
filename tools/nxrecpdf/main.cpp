// nxrecpdf IN.json OUT.pdf [--piano]: draws pages of drawing records into a PDF file.
#include <iostream>
#include <string>
#include <vector>

#include "midi/text_encoding.h"
#include "notarix.h"
#include "platform/core/file_replace.h"
#include "quillon/pdf_writer.h"
#include "quillon/print_mode.h"
#include "tools/nxrecpdf/record_json.h"

namespace {

// Returns the exit code 2, so main can print the usage and leave in one statement.
int Usage() {
    std::cerr << "usage: nxrecpdf IN.json|- OUT.pdf [--piano]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool piano = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        // A lone "-" counts as a file name, standard input; only longer arguments with a leading
        // dash are refused as unknown options.
        if (arg == "--piano")
            piano = true;
        else if (arg.size() > 1 && arg[0] == '-' && arg != "-")
            return Usage();
        else
            files.push_back(arg);
    }
    if (files.size() != 2) return Usage();
    if (files[0] != "-" && platform::SameFile(files[0], files[1])) {
        std::cerr << "nxrecpdf: will not write " << files[1] << ": it is the input file\n";
        return 1;
    }

    Json::Value root;
    std::string error;
    if (!nxrecpdf::ReadJsonDocument(files[0], &root, &error)) {
        std::cerr << "nxrecpdf: " << error << "\n";
        return 2;
    }
    // The whole document is converted before the writer exists, so a bad record ends the run
    // without touching the output file.
    std::vector<std::vector<NoteItem>> pages;
    if (!nxrecpdf::PagesFromJson(root, &pages, &error)) {
        std::cerr << "nxrecpdf: " << files[0] << ": " << error << "\n";
        return 2;
    }

    // The writer takes the notation font from the engine and lends it its measurer.
    if (NX_Init() != 0) std::cerr << "nxrecpdf: the engine did not start; notation glyphs are not drawn\n";
    quillon::SetPianoMode(piano);
    // The writer gets only a pointer to these characters, so the string is declared outside the
    // block and outlives it.
    std::u16string path = Utf8ToUtf16String(files[1].c_str());
    bool saved = false;
    {
        // The inner block destroys the writer before NX_Terminate, since it works with the
        // engine's font and measurer.
        quillon::PdfWriter writer(path.c_str());
        for (size_t i = 0; i < pages.size(); ++i) {
            // Page 0 is drawn without AddPage, so three pages take two calls.
            if (i > 0) writer.AddPage();
            for (const NoteItem& item : pages[i]) writer.DrawItem(item);
        }
        saved = writer.Close();
        if (!saved) std::cerr << "nxrecpdf: cannot write " << files[1] << ": " << writer.SaveError() << "\n";
    }
    NX_Terminate();

    // This summary is printed after a failed save too, with "saved" false and exit code 1.
    Json::Value out;
    out["pages"] = static_cast<Json::UInt>(pages.size());
    out["saved"] = saved;
    Json::StreamWriterBuilder writerBuilder;
    writerBuilder["indentation"] = "";
    std::cout << Json::writeString(writerBuilder, out) << "\n";
    return saved ? 0 : 1;
}
