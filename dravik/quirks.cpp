/*
 * Picks the correction row for a driver from one ordered table. QuirkStartRow turns the Windows
 * version into a starting row, and LookupQuirk scans from there to the end for the first exact
 * service name. Because some names appear twice, the order of the rows and the starting row
 * together decide which correction applies.
 */
#include "dravik/quirks.h"

#include <cstring>
#include <iterator>

namespace dravik {
namespace {

constexpr uint32_t kR = 0x01000000;

// Rows 1 to 7 are reached only before Windows 6, and row 8 only up to 6.0. So "usbaudio" gets 5 ms
// extra each way up to 6.0 but 4 in and 2 out from 6.1, and "STHDA" is held to 48000 Hz before 6
// but matches its later row, with replacement flags, afterwards. Adding or moving a row near the
// top means adjusting the numbers in QuirkStartRow.
constexpr QuirkEntry kQuirks[] = {
    {"STHDA", 0, 0, {kR, kR}, 0, 0x1, 0, 48000, 48000, 0},
    {"ADIHdAudAddService", 0, 0, {kR, kR}, 0, 0x1, 0, 48000, 48000, 0},
    {"VIAHdAudAddService", 0, 0, {kR, kR}, 0, 0x1, 0, 48000, 48000, 0},
    {"cmpci", 10, 10, {kR, kR}, 2, 0, 0, 0, 0, 0},
    {"CnxtHdAudService", 0, 0, {kR, kR}, 0, 0x81, 0, 48000, 48000, 0},
    {"CnxtHdAudAddService", 0, 0, {kR, kR}, 0, 0x81, 0, 48000, 48000, 0},
    {"HdAudAddService", 0, 0, {kR, kR}, 0, 0x81, 0, 48000, 48000, 0},
    {"usbaudio", 5, 5, {kR, kR}, 0, 0, 0, 0, 0, 0},
    {"usbaudio", 4, 2, {kR, kR}, 0, 0, 0, 0, 0, 0},
    {"CnxtHdAudService", 0, 0, {kR, kR}, 0, 0x80, 0, 0, 0, 0},
    {"CnxtHdAudAddService", 0, 0, {kR, kR}, 0, 0x80, 0, 0, 0, 0},
    {"yswds", 0, 0, {kR, kR}, 1, 0x1, 0, 44100, 44100, 0},
    {"ews88mt", 0, 0, {kR, kR}, 1, 0, 0, 0, 0, 0},
    {"aliadwdm", 0, 0, {kR, kR}, 2, 0, 0, 0, 0, 0},
    {"smwdm", 0, 0, {kR, kR}, 0, 0x9, 0, 48000, 48000, 0},
    {"STHDA", 0, 0, {kR, kR}, 0, 0x2, 0x20000, 0, 0, 0},
    {"stac97", 0, 0, {kR, kR}, 0, 0xA, 0x40000, 0, 0, 0},
    {"cs429x", 0, 0, {kR, kR}, 0, 0x2, 0x40000, 0, 0, 0},
    {"STAC97", 0, 0, {kR, kR}, 0, 0xA, 0x40000, 0, 0, 0},
    {"ICM2_01", 0, 0, {kR, kR}, 1, 0x8, 0, 0, 0, 0},
    {"ctaud2k", 0, 0, {kR, kR}, 0, 0x2, 0x20000, 0, 0, 0},
    {"sbusb", 0, 0, {kR, kR}, 0, 0x2, 0x40000, 0, 0, 0},
    {"P17", 0, 0, {kR, kR}, 0, 0x2, 0x20000, 0, 0, 0},
    {"nvnforce", 0, 0, {kR, kR}, 1, 0x8, 0, 0, 0, 0},
    {"AtlsAud", 0, 0, {kR, kR}, 0, 0x10, 0, 48000, 48000, 0},
    {"ativraxx", 0, 0, {kR, kR}, 0, 0x10, 0, 48000, 48000, 0},
    {"sbpci", 0, 0, {kR, kR}, 0, 0x20, 0, 0, 0, 0},
    {"wdm_au8810", 0, 0, {kR, kR}, 0, 0x20, 0, 0, 0, 0},
    {"wdm_au8820", 0, 0, {kR, kR}, 0, 0x20, 0, 0, 0, 0},
    {"wdm_au8830", 0, 0, {kR, kR}, 0, 0x20, 0, 0, 0, 0},
};

// Keyed by the enumerator word; its values are all zero.
constexpr char kEnumeratorQuirkKey[4] = {'P', 'C', 'I', 0};
constexpr QuirkEntry kEnumeratorQuirk = {};
constexpr QuirkEntry kNoQuirk = {};

}  // namespace

int QuirkStartRow(int major, int minor, bool mmcssLoaded) {
    if (major < 6 && mmcssLoaded) {
        major = 6;
        minor = 0;
    }
    if (major < 6) return 1;
    // Version 10.0 has minor 0 too, but its major is not 6, so it starts at row 9.
    return major == 6 && minor == 0 ? 8 : 9;
}

const QuirkEntry* LookupQuirk(const char* service, const char enumerator[4], int startRow) {
    // A start row outside the table skips the search and goes on to the fallbacks.
    if (service != nullptr && startRow >= 1 && static_cast<size_t>(startRow) <= std::size(kQuirks)) {
        for (auto row = std::begin(kQuirks) + (startRow - 1); row < std::end(kQuirks); ++row) {
            // The comparison is case-sensitive, which is why "stac97" and "STAC97" have separate
            // rows.
            if (std::strcmp(row->service, service) == 0) return row;
        }
    }
    // Compares all four bytes, the closing zero included. Both fallback rows have a null service
    // pointer, so check it before using it as text.
    if (enumerator != nullptr && std::memcmp(enumerator, kEnumeratorQuirkKey, 4) == 0) return &kEnumeratorQuirk;
    return &kNoQuirk;
}

}  // namespace dravik
