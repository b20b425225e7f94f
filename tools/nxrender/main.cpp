// nxrender IN OUT.png [--page N] [--layout WxH] [--max WxH] [--tracks i,j] [--print]
// [--font-dir DIR] [--records OUT.json]:
// paints one page of drawing records into a PNG image.
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <json/json.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "midi/text_encoding.h"
#include "notarix.h"
#include "platform/core/file_replace.h"
#include "tools/nxdump/note_item_json.h"
#include "tools/nxrecpdf/record_json.h"
#include "tools/nxrender/qt_measurer.h"
#include "tools/nxrender/song_page.h"
#include "views/font_faces.h"
#include "views/record_painter.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's offscreen platform keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its name and reads one pattern per line. A leak is hidden
    // when its allocation stack passes through one of these libraries, which can include one that
    // began in this program's own code.
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\n";
}
#endif

namespace {

constexpr int kPrintWidth = 2480;
constexpr int kPrintHeight = 3508;
// Limits sizes from the command line and from JSON alike. At 4 bytes a pixel, the largest image
// takes 1,600,000,000 bytes, still below 2^31.
constexpr int kMaxImageSide = 20000;

// sizeGiven remembers that --layout was used, so that a size stored in the JSON does not replace
// it. An empty records path means no record file is written.
struct Options {
    std::string input;
    std::string output;
    std::string records;
    std::string fontDir;
    nxrender::PageRequest page;
    bool sizeGiven = false;
};

// Returns 2 for a bad command line, so main can return the call itself; the other failures in main
// return 1.
int Usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "nxrender: " << problem << "\n";
    std::cerr << "usage: nxrender IN.mid|IN.json|- OUT.png [--page N] [--layout WxH] [--max WxH] [--tracks i,j] "
                 "[--print] [--font-dir DIR] [--records OUT.json]\n";
    return 2;
}

bool ParseInt(const std::string& text, int* value) {
    // Nine characters hold at most 999999999, so neither strtol nor the cast to int can overflow.
    // A minus sign passes here; the callers check the range.
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Refuses trailing characters, so "12a" is an error and not 12.
    if (end == nullptr || *end != '\0') return false;
    *value = static_cast<int>(parsed);
    return true;
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
// no number. The outputs may be written before a failure.
bool ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           *width > 0 && *height > 0 && *width <= kMaxImageSide && *height <= kMaxImageSide;
}

// Keeps the order typed, duplicates included. "1,,3" fails on its empty entry, but "1,2," passes
// because getline yields nothing after the last comma.
bool ParseTracks(const std::string& text, std::vector<int>* tracks) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int index = 0;
        if (!ParseInt(item, &index) || index < 0) return false;
        tracks->push_back(index);
    }
    return !tracks->empty();
}

// Empty on success, else what is wrong with the command line.
std::string ParseArguments(const std::vector<std::string>& args, Options* o) {
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--print") {
            o->page.print = true;
        } else if (arg == "--page" || arg == "--layout" || arg == "--max" || arg == "--tracks" || arg == "--font-dir" ||
                   arg == "--records") {
            if (!hasValue) return arg + " needs a value";
            // Stepping i takes the value out of the loop, so it is not read again as a file or
            // option, even when it begins with a dash.
            const std::string& value = args[++i];
            if (arg == "--page" && (!ParseInt(value, &o->page.page) || o->page.page < 1))
                return "page numbers start at 1: " + value;
            if (arg == "--layout") {
                if (!ParseSize(value, &o->page.width, &o->page.height)) return "not a size WxH: " + value;
                o->sizeGiven = true;
            }
            if (arg == "--max" && !ParseSize(value, &o->page.maxWidth, &o->page.maxHeight))
                return "not a size WxH: " + value;
            if (arg == "--tracks" && !ParseTracks(value, &o->page.tracks)) return "not a track list i,j: " + value;
            if (arg == "--font-dir") o->fontDir = value;
            if (arg == "--records") o->records = value;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return "needs an input and an output file";
    o->input = files[0];
    o->output = files[1];
    return {};
}

// The suffix is compared with its case, so a name ending in ".JSON" is read as a song.
bool IsJsonInput(const std::string& name) {
    return name == "-" || (name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0);
}

// Records of page N of a JSON document (nxdump output or an array of pages); the page size
// comes from nxdump's "page", else from the options.
bool PageFromJson(const Options& o, nxrender::DrawnPage* out, std::string* error) {
    Json::Value root;
    if (!nxrecpdf::ReadJsonDocument(o.input, &root, error)) return false;
    std::vector<std::vector<NoteItem>> pages;
    if (!nxrecpdf::PagesFromJson(root, &pages, error)) return false;
    // An nxdump object holds one page, so --page has no effect on it. In an array, --page 1 is
    // index 0; ParseArguments refuses a typed page below 1, which would wrap to a huge index here.
    const size_t index = root.isObject() ? 0 : static_cast<size_t>(o.page.page - 1);
    if (index >= pages.size()) {
        *error = "no page " + std::to_string(o.page.page) + " in " + o.input;
        return false;
    }
    out->items = pages[index];
    // For the size, --print comes first, then --layout, then the size stored by nxdump, then the
    // defaults in the options.
    out->width = o.page.print ? kPrintWidth : o.page.width;
    out->height = o.page.print ? kPrintHeight : o.page.height;
    if (root.isObject() && !o.sizeGiven && !o.page.print) {
        const Json::Value& page = root["page"];
        // Both must be integers, so a stored width is never paired with a height from the options.
        if (page["width"].isInt() && page["height"].isInt()) {
            out->width = page["width"].asInt();
            out->height = page["height"].asInt();
        }
    }
    // A size from the JSON has not been through ParseSize, so the limits are checked here before
    // main creates the image.
    if (out->width <= 0 || out->height <= 0 || out->width > kMaxImageSide || out->height > kMaxImageSide) {
        *error = "the page size " + std::to_string(out->width) + "x" + std::to_string(out->height) +
                 " cannot be drawn";
        return false;
    }
    return true;
}

// Builds the "page"."items" shape that PagesFromJson accepts, so a --records file can be given
// back as input.
Json::Value PageJson(const nxrender::DrawnPage& page) {
    Json::Value items(Json::arrayValue);
    for (const NoteItem& item : page.items) items.append(nxdump::NoteItemJson(item));
    Json::Value out;
    out["page"]["width"] = page.width;
    out["page"]["height"] = page.height;
    out["page"]["time"] = page.time;
    out["page"]["items"] = items;
    return out;
}

bool WriteRecords(const std::string& path, const nxrender::DrawnPage& page, std::string* error) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, PageJson(page)) + "\n";
    return platform::ReplaceFileContents(path, text.data(), text.size(), error);
}

bool WriteImage(const std::string& path, const QImage& image, std::string* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encodes into memory first, so a failed encoding leaves an existing output file as it was.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        *error = "the image could not be encoded";
        return false;
    }
    return platform::ReplaceFileContents(path, bytes.constData(), static_cast<size_t>(bytes.size()), error);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const std::string problem = ParseArguments(std::vector<std::string>(argv + 1, argv + argc), &o);
    if (!problem.empty()) return Usage(problem);
    // Checks both outputs before any work starts; the record file would otherwise be able to
    // replace the input too.
    for (const std::string* output : {&o.output, &o.records}) {
        if (!output->empty() && o.input != "-" && platform::SameFile(o.input, *output)) {
            std::cerr << "nxrender: will not write " << *output << ": it is the input file\n";
            return 1;
        }
    }

    // A developer viewer runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable while this object is constructed, so it is set before. Fonts
    // can be registered and text painted only once the object exists.
    QGuiApplication app(argc, argv);

    if (!o.fontDir.empty()) {
        const std::u16string dir = Utf8ToUtf16String(o.fontDir.c_str());
        if (NX_SetFontPath(dir.c_str()) != 0) return Usage("not a font folder: " + o.fontDir);
    }
    std::string error, fontPath;
    // The first call fills in fontPath and the second uses it, so the order matters; || skips the
    // registration when loading failed.
    if (!nxrender::LoadNotationFont(&fontPath, &error) || !nxrender::RegisterNotationFont(fontPath, &error)) {
        std::cerr << "nxrender: " << error << "\n";
        return 1;
    }
    // The program's face table: the engine names the faces, the substitutions find them here.
    installFaceSubstitutions();
    // The engine runs only long enough for its face table to be read. A failed start is passed
    // over and drawing goes on without that table.
    if (NX_Init() == 0) {
        loadFontFaceTable();
        NX_Terminate();
    }
    // Installed before the page is drawn, since a text measured earlier would not go through Qt.
    notarix::Settings().textMeasureCallback = &nxrender::MeasureWithQt;

    nxrender::DrawnPage page;
    o.page.midiPath = o.input;
    const bool drawn = IsJsonInput(o.input) ? PageFromJson(o, &page, &error)
                                            : nxrender::DrawSongPage(o.page, &page, &error);
    if (!drawn) {
        std::cerr << "nxrender: " << error << "\n";
        return 1;
    }
    QImage image(page.width, page.height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before painting.
    image.fill(Qt::white);
    {
        // The painter has to be finished before the image is encoded; the block ends it.
        QPainter painter(&image);
        // List order is paint order: a later record covers an earlier one.
        for (const NoteItem& item : page.items) paintDrawRecord(&painter, &item, nullptr);
    }
    if (!WriteImage(o.output, image, &error)) {
        std::cerr << "nxrender: cannot write " << o.output << ": " << error << "\n";
        return 1;
    }
    // The image is already written at this point, so a failure here leaves it in place and still
    // returns 1.
    if (!o.records.empty() && !WriteRecords(o.records, page, &error)) {
        std::cerr << "nxrender: cannot write " << o.records << ": " << error << "\n";
        return 1;
    }
    std::cout << "{\"width\":" << page.width << ",\"height\":" << page.height << ",\"items\":" << page.items.size()
              << "}\n";
    return 0;
}
