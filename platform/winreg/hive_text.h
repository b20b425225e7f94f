// The stable text form of registry keys, shared by the hive files and regtool:
//   [HKLM\path]                 keys in case-insensitive order, parents first
//   @=REG_SZ(bytes):"text"      the default value, then "name"=... in case-insensitive order
//   "n"=REG_DWORD:0x0000ac44    "n"=REG_QWORD:0x..., "n"=REG_BINARY:0a0b, "n"=hex(T):0a0b
// Blocks are separated by a blank line. REG_SZ text is the stored UTF-16LE with \\, \", \0
// and \uXXXX escapes and \xHH for an odd last byte, so any stored bytes come back exactly.
#ifndef PLATFORM_WINREG_HIVE_TEXT_H
#define PLATFORM_WINREG_HIVE_TEXT_H

#include <map>
#include <string>
#include <vector>

#include "platform/winreg/key_tree.h"

namespace winplat {

struct HiveBlock {
    std::vector<std::u16string> order;  // hive name and folded path: the sort key
    std::string header;                 // "[HKLM\path]"
    std::vector<std::string> valueLines;
};

// Every key of the hive that is not its bare root, in the stable order.
std::vector<HiveBlock> FlattenHive(const std::string& hiveName, const KeyNode& root);

std::string RenderBlocks(const std::vector<HiveBlock>& blocks);
std::string RenderValueLine(const RegistryValue& value);

struct ParsedRegistry {
    std::map<std::string, KeyNode> hives;  // "HKCU", "HKLM" (HKCR lands in HKLM\SOFTWARE\Classes)
    std::vector<std::string> problems;     // "line N: what", for the lines that were skipped
};

// Loads what parses; a bad line is skipped and named in problems.
ParsedRegistry ParseRegistryText(const std::string& text);

// "HKLM" for HKLM or HKEY_LOCAL_MACHINE (any case), "HKCU" likewise; HKCR and
// HKEY_CLASSES_ROOT give "HKLM" with the prefix SOFTWARE\Classes. Empty when unknown.
std::string CanonicalHiveName(const std::string& name, std::vector<std::u16string>* prefix);

}  // namespace winplat

#endif
