/*
 * Maps the driver's configuration fields between names and index numbers, with one table per
 * level. Fields hands out a level's table, and FieldIndex searches it by name before it tries the
 * text as a number. A field's position in its table is its index, so lookups and listings both
 * rest on the order of the rows.
 */
#include "tools/dravik-config/config_fields.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace dravikconfig {
namespace {

// Row order gives the index passed to the driver: "flags" is 0 and "kernelBuffers" is 7. A row put
// in the middle would shift the fields after it.
constexpr FieldInfo kDeviceFields[] = {
    {"flags", FieldKind::Flags},          {"name", FieldKind::Text},           {"manufacturer", FieldKind::Text},
    {"service", FieldKind::Text},         {"location", FieldKind::Text},       {"hardwareId", FieldKind::Text},
    {"enumerator", FieldKind::Number},    {"kernelBuffers", FieldKind::Number}, {"bufferPosition", FieldKind::Number},
    {"ltcyIn", FieldKind::Number},        {"ltcyOut", FieldKind::Number},      {"bufferSize", FieldKind::Number},
    {"key", FieldKind::Key},              {"devInst", FieldKind::Number},
};

constexpr FieldInfo kInterfaceFields[] = {
    {"flags", FieldKind::Flags},
    {"friendlyName", FieldKind::Text},
    {"path", FieldKind::Path},
    {"topology", FieldKind::Number},
};

constexpr FieldInfo kPinFields[] = {
    {"flags", FieldKind::Flags}, {"dataFlow", FieldKind::Number}, {"channels", FieldKind::Number},
    {"bits", FieldKind::Number}, {"lowRate", FieldKind::Number},  {"highRate", FieldKind::Number},
};

}  // namespace

const FieldInfo* Fields(Level level, size_t* count) {
    switch (level) {
        case Level::Device:
            *count = std::size(kDeviceFields);
            return kDeviceFields;
        case Level::Interface:
            *count = std::size(kInterfaceFields);
            return kInterfaceFields;
        case Level::Pin:
            break;
    }
    *count = std::size(kPinFields);
    return kPinFields;
}

bool FieldIndex(Level level, const std::string& text, uint32_t* index) {
    size_t count = 0;
    const FieldInfo* fields = Fields(level, &count);
    for (size_t i = 0; i < count; ++i) {
        if (text == fields[i].name) {
            *index = static_cast<uint32_t>(i);
            return true;
        }
    }
    // A number passes through as it is, so the driver's own checks of the index can be reached.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so "0x10" gives 16.
    unsigned long number = std::strtoul(text.c_str(), &end, 0);
    // strtoul turns "-1" into a huge value without reporting an error, hence the test for the
    // sign. The upper bound matters where unsigned long has 64 bits.
    if (errno != 0 || *end != 0 || text[0] == '-' || number > 0xFFFFFFFFul) return false;
    *index = static_cast<uint32_t>(number);
    return true;
}

}  // namespace dravikconfig
