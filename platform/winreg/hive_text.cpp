/*
 * Turns a key tree into the hive's text form and back. Writing goes from FlattenHive, which walks
 * the tree with parents before children and renders the values of each key, to RenderBlocks, which
 * joins the blocks. Reading goes line by line through ParseRegistryText, which remembers the key
 * of the last header, notes a problem for a line it cannot use and carries on. RenderValueLine and
 * ParseValueLine are two halves of one format, so a change to the escapes, type names or byte
 * counts in one needs its match in the other.
 */
#include "platform/winreg/hive_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/utf.h"

namespace winplat {
namespace {

constexpr uint32_t kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4, kRegMultiSz = 7, kRegQword = 11;

bool IsTextType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// Names everything else REG_MULTI_SZ, so call it only for a type that IsTextType accepts.
const char* TextTypeName(uint32_t type) {
    return type == kRegSz ? "REG_SZ" : type == kRegExpandSz ? "REG_EXPAND_SZ" : "REG_MULTI_SZ";
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be negative, and shifting it would index in front of the digit table.
        auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

void AppendUnitEscape(std::string& out, char16_t unit) {
    // Room for the backslash, the u, four digits and the terminator, 7 in all.
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(unit));
    out += text;
}

// UTF-16 units as quoted text with escapes.
std::string QuoteUnits(const std::u16string& units, const std::string& oddByte) {
    std::string out = "\"";
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Both halves are converted together; one at a time they would come out as two U+FFFD.
            out += Utf8FromUtf16(units.substr(i, 2));
            ++i;
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'"') {
            out += "\\\"";
        } else if (c == 0) {
            // Terminators stored with a string are data and stay visible: the four bytes of a
            // terminated "A" are written as "A\0".
            out += "\\0";
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            // Control characters would break the line format, a newline above all, and an unpaired
            // surrogate would be lost as U+FFFD in UTF-8.
            AppendUnitEscape(out, c);
        } else {
            out += Utf8FromUtf16(std::u16string(1, c));
        }
    }
    // Keeps the last byte of data with an odd length: 41 00 42 is written as "A\x42".
    if (!oddByte.empty()) out += "\\x" + Hex(oddByte);
    out += "\"";
    return out;
}

void Flatten(const std::string& hiveName, const KeyNode& node, std::vector<std::u16string>& order,
             const std::string& path, bool isRoot, std::vector<HiveBlock>& out) {
    // A key without values still gets its header, or it would vanish from the file; only an empty
    // root is left out.
    if (!isRoot || !node.values.empty()) {
        HiveBlock block;
        // A copy, because order is the shared stack that the recursion pushes to and pops from. It
        // holds the map keys, while the header path shows the stored names.
        block.order = order;
        block.header = "[" + path + "]";
        for (const auto& entry : node.values) block.valueLines.push_back(RenderValueLine(entry.second));
        out.push_back(std::move(block));
    }
    for (const auto& entry : node.children) {
        order.push_back(entry.first);
        Flatten(hiveName, *entry.second, order, path + "\\" + Utf8FromUtf16(entry.second->name), false, out);
        // Undoes the push above so that the next sibling starts from the parent's path again.
        order.pop_back();
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexBytes(const std::string& text, std::string* bytes) {
    // An odd number of digits is refused, but empty text passes and gives empty data.
    if (text.size() % 2 != 0) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        *bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool ParseHexNumber(const std::string& text, size_t maxDigits, uint64_t* value) {
    // Wants 0x and one to maxDigits digits. The limit also keeps the shifts below from pushing
    // digits out of 64 bits when maxDigits is 16.
    if (text.size() < 3 || text.size() > maxDigits + 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    uint64_t result = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        result = (result << 4) | static_cast<uint64_t>(digit);
    }
    *value = result;
    return true;
}

// Reads a quoted text starting at text[at] == '"'; sets *end past the closing quote.
// oddByte is allowed only when allowOddByte.
bool ParseQuoted(const std::string& text, size_t at, bool allowOddByte, std::u16string* units,
                 std::string* oddByte, size_t* end) {
    if (at >= text.size() || text[at] != '"') return false;
    units->clear();
    if (oddByte != nullptr) oddByte->clear();
    size_t i = at + 1;
    std::string plain;
    // Literal bytes are gathered and converted as a run, because decoding them singly would tear
    // multi-byte characters apart.
    auto flush = [&] {
        *units += Utf16FromUtf8(plain);
        plain.clear();
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            flush();
            *end = i + 1;
            return true;
        }
        // An odd byte ends the data, so after it nothing but the closing quote is accepted.
        if (oddByte != nullptr && !oddByte->empty()) return false;  // \xHH must be last
        if (c != '\\') {
            plain += c;
            ++i;
            continue;
        }
        // The text before an escape has to be added first to keep the order of the units.
        flush();
        if (i + 1 >= text.size()) return false;
        char kind = text[i + 1];
        if (kind == '\\' || kind == '"') {
            *units += static_cast<char16_t>(kind);
            i += 2;
        } else if (kind == '0') {
            *units += u'\0';
            i += 2;
        } else if (kind == 'u' && i + 6 <= text.size()) {
            // Exactly four digits give one raw unit, so an unpaired surrogate comes back as it was
            // written.
            unsigned value = 0;
            for (size_t k = i + 2; k < i + 6; ++k) {
                int digit = HexDigit(text[k]);
                if (digit < 0) return false;
                value = value * 16 + static_cast<unsigned>(digit);
            }
            *units += static_cast<char16_t>(value);
            i += 6;
        } else if (kind == 'x' && allowOddByte && oddByte != nullptr && i + 4 <= text.size()) {
            // Takes the two digits after \x into oddByte, apart from the 16-bit units.
            if (!ParseHexBytes(text.substr(i + 2, 2), oddByte)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    // Reached when the text ends without a closing quote.
    return false;
}

// "@=..." or "\"name\"=..." into value; an empty text on success, else the reason.
std::string ParseValueLine(const std::string& line, RegistryValue* value) {
    size_t at = 0;
    // Needs a line that is not empty; ParseRegistryText skips empty ones before calling.
    if (line[0] == '@') {
        value->name.clear();
        at = 1;
    } else {
        // A name consists of whole 16-bit units, so the odd-byte escape is not allowed in it.
        if (!ParseQuoted(line, 0, false, &value->name, nullptr, &at)) return "bad value name";
        if (value->name.empty()) return "empty value name (the default value is written @)";
        if (value->name.size() > kMaxRegistryNameLength) return "value name longer than 255 characters";
    }
    if (at >= line.size() || line[at] != '=') return "missing '='";
    std::string data = line.substr(at + 1);
    // The first colon ends the type; later ones belong to the data, as in a quoted path.
    size_t colon = data.find(':');
    if (colon == std::string::npos) return "missing type";
    std::string type = data.substr(0, colon);
    std::string rest = data.substr(colon + 1);
    if (type == "REG_DWORD" || type == "REG_QWORD") {
        bool dword = type == "REG_DWORD";
        uint64_t number = 0;
        if (!ParseHexNumber(rest, dword ? 8 : 16, &number)) return "bad " + type + " number";
        value->type = dword ? kRegDword : kRegQword;
        value->bytes.clear();
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < (dword ? 4 : 8); ++i) value->bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
        return {};
    }
    if (type == "REG_BINARY") {
        value->type = kRegBinary;
        if (!ParseHexBytes(rest, &value->bytes)) return "bad hex bytes";
    } else if (type.rfind("hex(", 0) == 0 && type.size() > 5 && type.back() == ')') {
        // Cuts out what stands between the brackets: "hex(11)" has 7 characters, and 2 of them
        // from position 4 are "11".
        std::string number = type.substr(4, type.size() - 5);
        // Nine digits at most, so the number fits 32 bits and stoul cannot throw.
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return "bad hex type";
        value->type = static_cast<uint32_t>(std::stoul(number));
        if (!ParseHexBytes(rest, &value->bytes)) return "bad hex bytes";
    } else {
        size_t open = type.find('(');
        std::string typeName = type.substr(0, open);
        uint32_t textType = typeName == "REG_SZ" ? kRegSz : typeName == "REG_EXPAND_SZ" ? kRegExpandSz
                          : typeName == "REG_MULTI_SZ" ? kRegMultiSz : 0;
        // The missing bracket must be ruled out here, before open is used to find the count.
        if (textType == 0 || open == std::string::npos || type.back() != ')') return "unknown type " + type;
        // For "REG_SZ(6)" open is 6 and the length 9, which leaves the single character "6".
        std::string count = type.substr(open + 1, type.size() - open - 2);
        if (count.empty() || count.size() > 8 || count.find_first_not_of("0123456789") != std::string::npos) {
            return "bad byte count";
        }
        std::u16string units;
        std::string oddByte;
        size_t end = 0;
        // The closing quote must be the last character of the line; anything after it makes the
        // value bad.
        if (!ParseQuoted(rest, 0, true, &units, &oddByte, &end) || end != rest.size()) return "bad quoted text";
        value->type = textType;
        value->bytes = winplat::LeBytesFromUnits(units) + oddByte;
        // The count is in bytes, not characters, and exposes text that was edited or cut:
        // REG_SZ(4):"A\0" matches, REG_SZ(2):"A\0" does not.
        if (value->bytes.size() != std::stoul(count)) return "byte count does not match the text";
    }
    if (value->bytes.size() > kMaxRegistryValueBytes) return "value larger than 1 MiB";
    return {};
}

std::string LineProblem(size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

std::string RenderValueLine(const RegistryValue& value) {
    std::string line = value.name.empty() ? "@" : QuoteUnits(value.name, {});
    line += "=";
    if (IsTextType(value.type)) {
        // Clears the lowest bit: 5 bytes give 4, so substr returns the odd last byte; for an even
        // size it returns an empty string.
        size_t even = value.bytes.size() & ~size_t{1};
        line += std::string(TextTypeName(value.type)) + "(" + std::to_string(value.bytes.size()) + "):" +
                QuoteUnits(winplat::UnitsFromLeBytes(value.bytes), value.bytes.substr(even));
    } else if ((value.type == kRegDword && value.bytes.size() == 4) ||
               (value.type == kRegQword && value.bytes.size() == 8)) {
        uint64_t number = 0;
        // Runs from the last byte to the first, so 78 56 34 12 becomes 0x12345678 again.
        for (size_t i = value.bytes.size(); i-- > 0;) number = (number << 8) | static_cast<unsigned char>(value.bytes[i]);
        char text[32];
        if (value.type == kRegDword) std::snprintf(text, sizeof text, "REG_DWORD:0x%08x", static_cast<unsigned>(number));
        else std::snprintf(text, sizeof text, "REG_QWORD:0x%016llx", static_cast<unsigned long long>(number));
        line += text;
    } else if (value.type == kRegBinary) {
        line += "REG_BINARY:" + Hex(value.bytes);
    } else {
        // Also takes a REG_DWORD or REG_QWORD of the wrong length, as hex(4) or hex(11), so its
        // bytes are kept as they are.
        line += "hex(" + std::to_string(value.type) + "):" + Hex(value.bytes);
    }
    return line;
}

std::vector<HiveBlock> FlattenHive(const std::string& hiveName, const KeyNode& root) {
    std::vector<HiveBlock> blocks;
    std::vector<std::u16string> order{Utf16FromUtf8(hiveName)};
    Flatten(hiveName, root, order, hiveName, true, blocks);
    return blocks;
}

std::string RenderBlocks(const std::vector<HiveBlock>& blocks) {
    std::string text;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The blank line separates blocks for the eye; the parser skips it.
        if (i > 0) text += "\n";
        text += blocks[i].header + "\n";
        for (const std::string& line : blocks[i].valueLines) text += line + "\n";
    }
    return text;
}

std::string CanonicalHiveName(const std::string& name, std::vector<std::u16string>* prefix) {
    std::string upper = name;
    // Changes ASCII letters only, so the result does not depend on the locale.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    if (prefix != nullptr) prefix->clear();
    if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE") return "HKLM";
    if (upper == "HKCU" || upper == "HKEY_CURRENT_USER") return "HKCU";
    if (upper == "HKCR" || upper == "HKEY_CLASSES_ROOT") {
        // HKCR is a view into HKLM, so "HKCR\.txt" leads to SOFTWARE\Classes\.txt there. A caller
        // that passes no prefix is not told about this shift.
        if (prefix != nullptr) *prefix = {u"SOFTWARE", u"Classes"};
        return "HKLM";
    }
    // An empty name means that the hive is unknown.
    return {};
}

ParsedRegistry ParseRegistryText(const std::string& text) {
    ParsedRegistry parsed;
    KeyNode* current = nullptr;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Cleared before the header is checked, so values below a bad header are reported and
            // do not land in the key before it.
            current = nullptr;
            if (line.back() != ']') {
                parsed.problems.push_back(LineProblem(lineNumber, "key line without ']'"));
                continue;
            }
            std::u16string path = Utf16FromUtf8(line.substr(1, line.size() - 2));
            std::vector<std::u16string> parts = SplitRegistryPath(path);
            std::vector<std::u16string> prefix;
            std::string hive = parts.empty() ? std::string() : CanonicalHiveName(Utf8FromUtf16(parts[0]), &prefix);
            if (hive.empty()) {
                parsed.problems.push_back(LineProblem(lineNumber, "unknown hive"));
                continue;
            }
            bool usable = true;
            for (size_t i = 1; i < parts.size(); ++i) {
                // Lengths count UTF-16 units. The next check refuses control characters, which a
                // header would write without escapes.
                if (parts[i].size() > kMaxRegistryNameLength) usable = false;
                for (char16_t c : parts[i]) usable = usable && c >= 0x20;
            }
            if (!usable) {
                parsed.problems.push_back(LineProblem(lineNumber, "bad key name"));
                continue;
            }
            // The first part named the hive and is left out; the rest follows the prefix, which is
            // empty except for HKCR.
            prefix.insert(prefix.end(), parts.begin() + 1, parts.end());
            // A header alone creates its key, so keys without values survive a round trip.
            current = parsed.hives[hive].FindOrMake(prefix);
            continue;
        }
        if (current == nullptr) {
            parsed.problems.push_back(LineProblem(lineNumber, "value outside a usable key"));
            continue;
        }
        RegistryValue value;
        std::string problem = ParseValueLine(line, &value);
        if (!problem.empty()) {
            parsed.problems.push_back(LineProblem(lineNumber, problem));
            continue;
        }
        // Stored under the folded name, so a later line whose name folds to the same text replaces
        // the earlier value.
        current->values[FoldRegistryName(value.name)] = value;
    }
    return parsed;
}

}  // namespace winplat
