// regtool: reads and changes the simulated registry under $WINPLAT_ROOT.
//   dump | diff FILE | import FILE | get KEY [NAME] | set KEY NAME TYPE VALUE
//   | delete KEY | delete-tree KEY          (NAME @ is the default value)
// Exit codes: 0 done (diff: no difference), 1 failed (diff: differences), 2 usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/utf.h"
#include "platform/winreg/hive_store.h"
#include "platform/winreg/hive_text.h"
#include "platform/winreg/registry.h"

namespace {

using namespace win;

// Reads, edits and compares registry keys from the command line. main checks the argument count,
// and SplitKey turns a typed key into a root and a path. Dump and Diff flatten whole hives into
// lists of blocks through the hive store, while Get, Set, Import and the deletes go through the
// Reg calls. Diff and Import share ParseFile, which prints the parse problems but still hands over
// what it could read.
constexpr int kDone = 0, kFailed = 1, kUsage = 2;

int Usage() {
    std::cerr << "usage: regtool dump | diff FILE | import FILE | get KEY [NAME]\n"
                 "       | set KEY NAME TYPE VALUE | delete KEY | delete-tree KEY\n"
                 "  KEY is HKLM\\path, HKCU\\path or HKCR\\path; NAME @ is the default value;\n"
                 "  TYPE is REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD or REG_BINARY (hex)\n";
    return kUsage;
}

struct KeyName {
    HKEY root = nullptr;
    std::u16string path;
};

// Splits at the first backslash: HKLM\A\B gives the root HKEY_LOCAL_MACHINE and the path A\B.
// Without a backslash the whole text is the hive and the path stays empty. An unknown hive is
// reported here, so callers need no message of their own.
bool SplitKey(const std::string& text, KeyName* key) {
    size_t slash = text.find('\\');
    std::string hive = text.substr(0, slash);
    std::vector<std::u16string> prefix;
    std::string canonical = winplat::CanonicalHiveName(hive, &prefix);
    if (canonical.empty()) {
        std::cerr << "regtool: unknown hive in " << text << "\n";
        return false;
    }
    // The prefix is tested first: a hive name that comes with a prefix has a canonical hive too,
    // and would otherwise get that hive's root with the prefix lost.
    key->root = !prefix.empty() ? HKEY_CLASSES_ROOT : canonical == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    key->path = slash == std::string::npos ? std::u16string() : winplat::Utf16FromUtf8(text.substr(slash + 1));
    return true;
}

// The default value has an empty name in the registry calls, and @ is its typed form. A value
// really named @ can therefore not be picked by name here.
std::u16string ValueName(const std::string& name) { return name == "@" ? std::u16string() : winplat::Utf16FromUtf8(name); }

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "regtool: cannot read " << path << "\n";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// Diff merges this list with the one from FileBlocks by the order of the blocks, so both lists
// must come out ascending in it. Changing the sequence of the hives here would upset that merge.
std::vector<winplat::HiveBlock> CurrentBlocks() {
    std::vector<winplat::HiveBlock> blocks;
    for (const char* hive : {"HKCU", "HKLM"}) {
        winplat::WithHive(hive, winplat::HiveAccess::Read, [&](winplat::KeyNode& root) {
            std::vector<winplat::HiveBlock> part = winplat::FlattenHive(hive, root);
            blocks.insert(blocks.end(), part.begin(), part.end());
            return false;
        });
    }
    return blocks;
}

// Uses the same FlattenHive as CurrentBlocks, so that Diff can compare the value lines of both
// sides as plain text.
std::vector<winplat::HiveBlock> FileBlocks(const winplat::ParsedRegistry& parsed) {
    std::vector<winplat::HiveBlock> blocks;
    for (const auto& hive : parsed.hives) {
        std::vector<winplat::HiveBlock> part = winplat::FlattenHive(hive.first, hive.second);
        blocks.insert(blocks.end(), part.begin(), part.end());
    }
    return blocks;
}

// Returns false only when the file cannot be read. Parse problems are printed and stay in parsed,
// and the callers count them as a failure or a difference.
bool ParseFile(const std::string& path, winplat::ParsedRegistry* parsed) {
    std::string text;
    if (!ReadText(path, &text)) return false;
    *parsed = winplat::ParseRegistryText(text);
    for (const std::string& problem : parsed->problems) std::cerr << "regtool: " << path << ": " << problem << "\n";
    return true;
}

int Dump() {
    std::cout << winplat::RenderBlocks(CurrentBlocks());
    return kDone;
}

// Merges two lists sorted by order. The smaller block exists on one side only and is printed
// whole, with - for the file and + for the registry. With blocks A and C in the file and B and C
// in the registry, A is printed with -, B with +, and the two C blocks are compared line by line.
// An unreadable file gives 2, because 1 already means differences.
int Diff(const std::string& path) {
    winplat::ParsedRegistry parsed;
    if (!ParseFile(path, &parsed)) return kUsage;
    std::vector<winplat::HiveBlock> theirs = FileBlocks(parsed);
    std::vector<winplat::HiveBlock> ours = CurrentBlocks();
    // Text that could not be parsed was not compared either, so a file with problems counts as
    // different even if the remaining blocks match.
    bool differs = !parsed.problems.empty();
    size_t i = 0, j = 0;
    auto printBlock = [](const winplat::HiveBlock& block, char sign) {
        std::cout << sign << block.header << "\n";
        for (const std::string& line : block.valueLines) std::cout << sign << line << "\n";
    };
    while (i < theirs.size() || j < ours.size()) {
        // The size checks stand before the comparisons so that neither index is read past its end.
        // Once one list is used up, the rest of the other is printed whole.
        if (j == ours.size() || (i < theirs.size() && theirs[i].order < ours[j].order)) {
            printBlock(theirs[i++], '-');
            differs = true;
        } else if (i == theirs.size() || ours[j].order < theirs[i].order) {
            printBlock(ours[j++], '+');
            differs = true;
        } else {
            const winplat::HiveBlock& a = theirs[i++];
            const winplat::HiveBlock& b = ours[j++];
            if (a.valueLines == b.valueLines) continue;
            differs = true;
            // The sets answer whether the other side has a line, while the loops walk the vectors
            // to keep the printed order. A changed value shows up twice: with - as in the file and
            // with + as in the registry.
            std::set<std::string> inA(a.valueLines.begin(), a.valueLines.end());
            std::set<std::string> inB(b.valueLines.begin(), b.valueLines.end());
            std::cout << " " << b.header << "\n";
            for (const std::string& line : a.valueLines) {
                if (inB.count(line) == 0) std::cout << "-" << line << "\n";
            }
            for (const std::string& line : b.valueLines) {
                if (inA.count(line) == 0) std::cout << "+" << line << "\n";
            }
        }
    }
    return differs ? kFailed : kDone;
}

// Creates the key, sets its values and then descends into the children. RegCreateKeyExW opens a
// key that already exists, so an import merges: values and subkeys that the file does not name
// stay as they are. A key that cannot be created drops its whole subtree, while a value that
// cannot be set only turns the result to false.
bool ImportKey(HKEY root, const std::u16string& path, const winplat::KeyNode& node, const std::string& shown) {
    bool ok = true;
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) {
        std::cerr << "regtool: cannot create " << shown << ": " << result << "\n";
        return false;
    }
    for (const auto& entry : node.values) {
        const winplat::RegistryValue& value = entry.second;
        result = RegSetValueExW(key, value.name.c_str(), 0, value.type,
                                reinterpret_cast<const BYTE*>(value.bytes.data()), static_cast<DWORD>(value.bytes.size()));
        if (result != ERROR_SUCCESS) {
            std::cerr << "regtool: cannot set a value of " << shown << ": " << result << "\n";
            ok = false;
        }
    }
    // Children are created from root by their full path, not from this handle, so it can be closed
    // before the recursion and the open handles do not pile up with the depth of the tree.
    RegCloseKey(key);
    for (const auto& child : node.children) {
        std::u16string childPath = path.empty() ? child.second->name : path + u"\\" + child.second->name;
        // The call stands before && ok on purpose: with ok first, one failure would skip the
        // import of the siblings that follow.
        ok = ImportKey(root, childPath, *child.second, shown + "\\" + winplat::Utf8FromUtf16(child.second->name)) && ok;
    }
    return ok;
}

// Problems in the file make the exit code 1, but the parts that were parsed are still imported.
int Import(const std::string& path) {
    winplat::ParsedRegistry parsed;
    if (!ParseFile(path, &parsed)) return kFailed;
    bool ok = parsed.problems.empty();
    for (const auto& hive : parsed.hives) {
        HKEY root = hive.first == "HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        for (const auto& child : hive.second.children) {
            ok = ImportKey(root, child.second->name, *child.second,
                           hive.first + "\\" + winplat::Utf8FromUtf16(child.second->name)) && ok;
        }
    }
    return ok ? kDone : kFailed;
}

// Asks twice for the value at index: once without a data buffer to learn the size, then again for
// the bytes. An index past the last value makes the first call fail, and the false it returns ends
// the loop in Get.
bool ReadValue(HKEY key, DWORD index, winplat::RegistryValue* value) {
    char16_t name[256];
    DWORD nameLength = 256, size = 0, type = 0;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    std::string bytes(size, '\0');
    // The first call replaced the capacity by the length of the name without its terminator. Left
    // like that, the second call would find the buffer too small for the same name.
    nameLength = 256;
    if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    value->name.assign(name, nameLength);
    value->type = type;
    value->bytes = bytes.substr(0, size);
    return true;
}

// Without a name it lists the values of the key, with one it prints that value alone. Once the key
// is open, a failure only sets status, so that both ways reach RegCloseKey.
int Get(const KeyName& where, const std::string& keyText, const char* name) {
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(where.root, where.path.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) {
        std::cerr << "regtool: " << keyText << ": " << result << "\n";
        return kFailed;
    }
    int status = kDone;
    if (name == nullptr) {
        std::cout << "[" << keyText << "]\n";
        winplat::RegistryValue value;
        for (DWORD index = 0; ReadValue(key, index, &value); ++index) std::cout << winplat::RenderValueLine(value) << "\n";
    } else {
        winplat::RegistryValue value;
        value.name = ValueName(name);
        DWORD size = 0;
        // This query has no buffer and yields the type and size. If it fails, the second is
        // skipped and its error code is the one reported below.
        result = RegQueryValueExW(key, value.name.c_str(), nullptr, &value.type, nullptr, &size);
        value.bytes.assign(size, '\0');
        if (result == ERROR_SUCCESS) {
            result = RegQueryValueExW(key, value.name.c_str(), nullptr, &value.type,
                                      reinterpret_cast<BYTE*>(value.bytes.data()), &size);
        }
        if (result == ERROR_SUCCESS) {
            std::cout << winplat::RenderValueLine(value) << "\n";
        } else {
            std::cerr << "regtool: " << keyText << " " << name << ": " << result << "\n";
            status = kFailed;
        }
    }
    RegCloseKey(key);
    return status;
}

// Base 0 takes decimal, hex and octal: 0x10 is 16 and 010 is 8. errno is cleared first because
// strtoull sets it on overflow but does not reset it on success. The end check refuses trailing
// text as in 12x, and the sign check is needed because strtoull accepts -1 and wraps it to the
// largest 64-bit number.
bool ParseNumber(const std::string& text, uint64_t* number) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *number = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && *end == 0 && text[0] != '-';
}

// Turns the text into bytes by type before the key is touched, so a bad type or value gives the
// usage text without creating a key.
int Set(const KeyName& where, const std::string& keyText, const std::string& name, const std::string& type,
        const std::string& text) {
    winplat::RegistryValue value;
    value.name = ValueName(name);
    uint64_t number = 0;
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
        value.type = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        // Strings are stored as UTF-16 with the low byte first: A, 0x0041, becomes the bytes 41
        // 00.
        for (char16_t c : winplat::Utf16FromUtf8(text)) {
            value.bytes += static_cast<char>(c & 0xFF);
            value.bytes += static_cast<char>(c >> 8);
        }
    } else if ((type == "REG_DWORD" || type == "REG_QWORD") && ParseNumber(text, &number) &&
               (type == "REG_QWORD" || number <= 0xFFFFFFFFu)) {
        value.type = type == "REG_DWORD" ? REG_DWORD : REG_QWORD;
        // Lowest byte first: 258, which is 0x102, becomes 02 01 00 00 as a REG_DWORD.
        for (int i = 0; i < (value.type == REG_DWORD ? 4 : 8); ++i) value.bytes += static_cast<char>(number >> (8 * i));
    } else if (type == "REG_BINARY") {
        // Borrows the file parser by wrapping the hex text as the default value of a made-up key,
        // so the command line and the files accept the same form. The key exists only in parsed;
        // nothing named x reaches the registry.
        winplat::ParsedRegistry parsed = winplat::ParseRegistryText("[HKCU\\x]\n@=REG_BINARY:" + text + "\n");
        if (!parsed.problems.empty()) return Usage();
        value.type = REG_BINARY;
        value.bytes = parsed.hives["HKCU"].Child(u"x")->values.begin()->second.bytes;
    } else {
        return Usage();
    }
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(where.root, where.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                                static_cast<DWORD>(value.bytes.size()));
        RegCloseKey(key);
    }
    if (result != ERROR_SUCCESS) {
        std::cerr << "regtool: " << keyText << ": " << result << "\n";
        return kFailed;
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    if (command == "dump" && args.size() == 1) return Dump();
    if (command == "diff" && args.size() == 2) return Diff(args[1]);
    if (command == "import" && args.size() == 2) return Import(args[1]);
    KeyName key;
    if (args.size() < 2) return Usage();
    bool known = command == "get" || command == "set" || command == "delete" || command == "delete-tree";
    if (!known) return Usage();
    // SplitKey has already said what is wrong, so only the exit code is given, without the usage
    // text.
    if (!SplitKey(args[1], &key)) return kUsage;
    if (command == "get" && (args.size() == 2 || args.size() == 3)) {
        return Get(key, args[1], args.size() == 3 ? args[2].c_str() : nullptr);
    }
    if (command == "set" && args.size() == 5) return Set(key, args[1], args[2], args[3], args[4]);
    if ((command == "delete" || command == "delete-tree") && args.size() == 2) {
        // A bare hive is refused before any call is made, so delete-tree HKLM cannot be used to
        // empty a whole hive.
        if (key.path.empty()) return Usage();
        LONG result = command == "delete" ? RegDeleteKeyW(key.root, key.path.c_str())
                                          : RegDeleteTreeW(key.root, key.path.c_str());
        std::cout << result << "\n";
        return result == ERROR_SUCCESS ? kDone : kFailed;
    }
    return Usage();
}
