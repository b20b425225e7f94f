// Settings, setter calls, module folder and song-text conversion.
#include <string>

#include "engine/settings.h"
#include "midi/text_encoding.h"
#include "notarix.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// Flags are mostly written as 1 or 0. The callback is a pointer with no meaning outside the
// process, so only its presence is reported.
Json::Value SettingsJson() {
    const notarix::ViewSettings& s = notarix::Settings();
    Json::Value out;
    out["zoomMode"] = s.zoomMode ? 1 : 0;
    out["autoCourses"] = s.autoCourses ? 1 : 0;
    // Appending to a member that does not exist yet turns it into an array, so courseFit needs no
    // setup.
    out["courseFit"].append(s.courseFit[0] ? 1 : 0);
    out["courseFit"].append(s.courseFit[1] ? 1 : 0);
    out["maxMeasuresPerLine"] = s.maxMeasuresPerLine;
    out["lastSleepPartDelete"] = s.lastSleepPartDelete ? 1 : 0;
    out["sleepPartDelInPrint"] = s.sleepPartDelInPrint ? 1 : 0;
    out["chordLetterSpacing"] = s.chordLetterSpacing;
    out["pianoMode"] = s.pianoMode ? 1 : 0;
    out["headerMetronome"] = s.headerMetronome ? 1 : 0;
    out["headerCredits"] = s.headerCredits ? 1 : 0;
    out["headerKeyLine"] = s.headerKeyLine ? 1 : 0;
    out["pianoTopMargin"] = s.pianoTopMargin;
    out["pianoScore"] = s.pianoScore ? 1 : 0;
    out["editLyric"] = s.editLyric ? 1 : 0;
    out["lyricLang"] = s.lyricLang;
    out["hymn"] = s.hymn ? 1 : 0;
    out["lyricFontFace"] = s.lyricFontFace;
    out["chordFontFace"] = s.chordFontFace;
    out["textAnchorOffset"] = s.textAnchorOffset;
    out["glyphAnchorOffset"] = s.glyphAnchorOffset;
    out["fontPath"] = s.fontPath;
    out["fontPathSet"] = s.fontPathSet;
    out["textMeasureCallback"] = s.textMeasureCallback != nullptr;
    return out;
}

// Each pair of digits in either case makes one byte: "41c0" gives 0x41 and 0xC0. Prefixes and
// spaces are refused, while an empty string is accepted and gives no bytes.
bool ParseHex(const std::string& hex, std::string* bytes) {
    // An odd count would leave half a byte, and the inner loop below relies on both digits of a
    // pair being there.
    if (hex.size() % 2 != 0) return false;
    bytes->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = hex[k];
            int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            // Bytes decoded before the bad digit stay in the output, so callers must drop it when
            // the result is false.
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

// Romanised text copies low bytes of other units; each byte becomes the character of that
// value so that the JSON stays UTF-8.
std::string BytesAsLatin1(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the ASCII test
        // below without this cast.
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two UTF-8 bytes cover 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Runs the bytes through a chain of conversions and reports each stage: EUC-KR to UTF-8, UTF-8 to
// UTF-16, UTF-16 to romanised text, and UTF-8 back to EUC-KR.
Json::Value TextJson(const std::string& songText) {
    Json::Value out;
    std::string utf8 = ToUtf8ByCharset(songText, "euc-kr");
    std::u16string utf16 = Utf8ToUtf16String(utf8.c_str());
    out["utf8"] = utf8;
    out["utf16"] = Json::Value(Json::arrayValue);
    // Units are written as plain numbers, so a character outside the basic plane shows up as its
    // two surrogates.
    for (char16_t unit : utf16) out["utf16"].append(static_cast<int>(unit));
    // RomanizeHangul is not told the buffer size, so the space is reserved up front: eight
    // characters per unit and one for the terminator, or 25 for three units.
    std::string romanized(utf16.size() * 8 + 1, '\0');
    RomanizeHangul(utf16.c_str(), &romanized[0]);
    // The string still has its full reserved length here and is cut at the first zero, otherwise
    // the unused padding would reach the JSON.
    romanized.resize(romanized.find('\0'));
    out["romanized"] = BytesAsLatin1(romanized);
    // Converted back from the UTF-8 and not copied from the input, so the hex differs from the
    // argument wherever the round trip changes a byte.
    std::string euckr = FromUtf8ByCharset(utf8, "euc-kr");
    out["euckr"] = HexBytes(reinterpret_cast<const unsigned char*>(euckr.data()), euckr.size());
    return out;
}

// ParseInt is given nowhere to put a message, so this wrapper supplies the one shared by the
// numeric options.
bool IntOption(const std::vector<std::string>& args, int* value, std::string* error) {
    if (ParseInt(args[0], value)) return true;
    *error = "not a number: " + args[0];
    return false;
}

const bool registered = [] {
    RegisterOption({"--font-dir", 1, "DIR",
                    [](DumpContext& ctx, const std::vector<std::string>& args, std::string*) {
                        std::u16string dir = Utf8ToUtf16String(args[0].c_str());
                        int result = NX_SetFontPath(dir.c_str());
                        // The result code goes into the dump and the option still succeeds, so a
                        // failing call can be seen in the output and does not stop the run here.
                        RecordCall(ctx, "NX_SetFontPath", Json::Value(args[0]), result);
                        return true;
                    }});
    RegisterOption({"--zoom", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        int value = 0;
                        if (!IntOption(args, &value, error)) return false;
                        // Any number other than zero, including a negative one, turns the mode on.
                        NX_SetZoomMode(value != 0);
                        return true;
                    }});
    RegisterOption({"--max-part-cnt", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        int value = 0;
                        if (!IntOption(args, &value, error)) return false;
                        NX_SetMaxPartCnt(value);
                        return true;
                    }});
    RegisterOption({"--lyric-lang", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        int value = 0;
                        if (!IntOption(args, &value, error)) return false;
                        NX_SetLyricLang(value);
                        return true;
                    }});
    RegisterOption({"--text-hex", 1, "HEX",
                    [](DumpContext& ctx, const std::vector<std::string>& args, std::string* error) {
                        std::string bytes;
                        if (!ParseHex(args[0], &bytes)) {
                            *error = "not hex: " + args[0];
                            return false;
                        }
                        // This assigns and does not append, so with several --text-hex options the
                        // last one wins.
                        ctx.root["text"] = TextJson(bytes);
                        return true;
                    }});
    // The settings are read when the step runs, not when it is registered, so they reflect the
    // setter calls made up to then.
    RegisterStep({0, [](DumpContext& ctx) {
                      std::string dir;
                      GetModuleDirUtf8(&dir);
                      ctx.root["moduleDir"] = dir;
                      ctx.root["settings"] = SettingsJson();
                      // Fills in null only if --text-hex has not stored a result, so the key is
                      // present either way.
                      if (!ctx.root.isMember("text")) ctx.root["text"] = Json::Value();
                      return true;
                  }});
    return true;
}();

}  // namespace
}  // namespace nxdump
