// The notation font and glyph index, face settings and font ids.
#include <string>
#include <vector>

#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "layout/text_measure.h"
#include "tools/nxdump/nxdump.h"
#include "tools/nxdump/nxdump_measurer.h"

namespace nxdump {
namespace {

// Reports the notation font's names and glyph tables, and the ids that the engine gives to font
// faces. Option handlers first record what is wanted; the two steps run later and do nothing for
// options that were not given. The lyric and chord face options are different: they write straight
// into the shared engine settings, the same object both steps pass to the engine.
struct FontOptions {
    bool dumpFont = false;
    std::vector<std::string> faces;  // --font-id, in order
};

// Built on first use, so a handler or step can call it without regard to static initialization
// order.
FontOptions& Chosen() {
    static FontOptions options;
    return options;
}

// Keeps the order of rows and codes, so an index in the output is the index in the table.
Json::Value TableJson(const GlyphTable& table) {
    Json::Value rows(Json::arrayValue);
    for (const auto& row : table) {
        Json::Value codes(Json::arrayValue);
        for (uint16_t code : row) codes.append(code);
        rows.append(codes);
    }
    return rows;
}

bool DumpFont(DumpContext& ctx) {
    if (!Chosen().dumpFont) return true;
    MusicFontNames names;
    GlyphIndexError error = GlyphIndexError::None;
    Json::Value font;
    // A failed load is reported twice: under "font", so the output still says what happened, and
    // in ctx.error for the failed step.
    if (!LoadGlyphIndex(notarix::Settings(), &names, &error)) {
        font["loaded"] = false;
        font["error"] = GlyphIndexErrorText(error);
        ctx.root["font"] = font;
        ctx.error = std::string("font: ") + GlyphIndexErrorText(error);
        return false;
    }
    font["loaded"] = true;
    font["path"] = names.musicFontPath;
    font["face"] = names.musicFontFace;
    font["base"] = names.musicFontBase;
    // The three tables are globals, read only after LoadGlyphIndex has succeeded.
    font["symbol"] = TableJson(SymbolGlyphTable);
    font["note"] = TableJson(NoteGlyphTable);
    font["text"] = TableJson(TextGlyphTable);
    ctx.root["font"] = font;
    return true;
}

bool DumpFontIds(DumpContext& ctx) {
    if (Chosen().faces.empty()) return true;
    Json::Value ids(Json::objectValue);
    // Keyed by face name, so a face given twice yields one entry, and the object does not keep the
    // command line order.
    for (const std::string& face : Chosen().faces) ids[face] = FontIdForFace(face.c_str(), notarix::Settings());
    ctx.root["fontIds"] = ids;
    return true;
}

// The slot is a field of the shared settings, changed as soon as the option is handled. The
// constant true lets a handler return the call directly.
bool StoreFace(std::string& slot, const std::vector<std::string>& args) {
    notarix::StoreFaceName(slot, args[0]);
    return true;
}

const bool registered = [] {
    RegisterOption({"--font", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Chosen().dumpFont = true;
                        return true;
                    }});
    RegisterOption({"--lyric-face", 1, "FACE",
                    [](DumpContext&, const std::vector<std::string>& args, std::string*) {
                        return StoreFace(notarix::Settings().lyricFontFace, args);
                    }});
    RegisterOption({"--chord-face", 1, "FACE",
                    [](DumpContext&, const std::vector<std::string>& args, std::string*) {
                        return StoreFace(notarix::Settings().chordFontFace, args);
                    }});
    RegisterOption({"--font-id", 1, "FACE",
                    [](DumpContext&, const std::vector<std::string>& args, std::string*) {
                        Chosen().faces.push_back(args[0]);
                        return true;
                    }});
    // These order numbers are lower than those of the comparison and layout steps, 45 and 50.
    RegisterStep({10, DumpFont});
    RegisterStep({11, DumpFontIds});
    return true;
}();

}  // namespace
}  // namespace nxdump
