/*
 * Checks how the Windows version and the driver's service name lead to a quirk row, and what such
 * rows do to a scanned set. QuirkStartRow turns the version into the row where the search begins,
 * and LookupQuirk returns the first match from there on. The plain tests call these two directly;
 * the DiscoveryTest ones go through a whole scan.
 */
#include <string>

#include "dravik/quirks.h"
#include "dravik/tests/discovery_sets.h"

namespace dravik::test {
namespace {

struct StartCase {
    int major;
    int minor;
    bool mmcss;
    int row;
};

TEST(QuirkStartRowTest, FollowsTheWindowsVersion) {
    // The multimedia scheduler matters on 5.1, where it moves the start from row 1 to row 8.
    const StartCase cases[] = {{5, 1, false, 1}, {5, 1, true, 8}, {6, 0, false, 8}, {6, 1, false, 9}, {10, 0, false, 9}};
    for (const StartCase& c : cases) {
        EXPECT_EQ(c.row, QuirkStartRow(c.major, c.minor, c.mmcss)) << c.major << "." << c.minor << " " << c.mmcss;
    }
}

struct LookupCase {
    const char* service;
    int startRow;
    uint32_t flags;
    uint32_t inExtraMs;
    uint32_t outExtraMs;
};

TEST(QuirkLookupTest, FirstExactServiceMatchFromTheStartRow) {
    // A later start skips earlier rows: "usbaudio" gets 5 and 5 from row 1, but 4 and 2 from row
    // 9. Case counts, so "sthda" ends like an unknown service, with a row of zeros.
    const LookupCase cases[] = {
        {"usbaudio", 1, 0, 5, 5},         {"usbaudio", 9, 0, 4, 2},   {"HdAudAddService", 1, 0x81, 0, 0},
        {"HdAudAddService", 9, 0, 0, 0},  {"CnxtHdAudService", 8, 0x80, 0, 0},
        {"STHDA", 1, 0x1, 0, 0},          {"STHDA", 9, 0x2, 0, 0},    {"sthda", 1, 0, 0, 0},
        {"stac97", 9, 0xA, 0, 0},         {"AtlsAud", 9, 0x10, 0, 0}, {"cmpci", 1, 0, 10, 10},
        {"cmpci", 9, 0, 0, 0},            {"unknown", 1, 0, 0, 0},
    };
    for (const LookupCase& c : cases) {
        const QuirkEntry* row = LookupQuirk(c.service, "PCI", c.startRow);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.flags, row->flags) << c.service << " from row " << c.startRow;
        EXPECT_EQ(c.inExtraMs, row->inExtraMs) << c.service << " from row " << c.startRow;
        EXPECT_EQ(c.outExtraMs, row->outExtraMs) << c.service << " from row " << c.startRow;
    }
    // Callers get a row even without names and with a start as high as 99.
    EXPECT_NE(nullptr, LookupQuirk(nullptr, nullptr, 99));
}

TEST(QuirkLookupTest, RowsOneToEightNeverApplyOnWindows61) {
    const char* services[] = {"STHDA",           "ADIHdAudAddService",  "VIAHdAudAddService", "cmpci",
                              "CnxtHdAudService", "CnxtHdAudAddService", "HdAudAddService",    "usbaudio"};
    // Marks the beginning of the range checked below, which relies on this lookup hitting row 1
    // itself.
    const QuirkEntry* first = LookupQuirk("STHDA", nullptr, 1);
    for (const char* service : services) {
        const QuirkEntry* row = LookupQuirk(service, nullptr, QuirkStartRow(6, 1, false));
        EXPECT_FALSE(row >= first && row < first + 8) << service;
    }
}

TEST_F(DiscoveryTest, DroppedDriversAreNeverListed) {
    Rescan(SetText({StereoDevice("ati", "AtlsAud"), StereoDevice("kept", "sim"), StereoDevice("rage", "ativraxx")}));
    ASSERT_EQ(1u, Devices().size());
    EXPECT_STREQ("kept", Devices()[0]->name);
}

TEST_F(DiscoveryTest, QuirkRowsShapeThePins) {
    // Has to come before the scan: on 5.1 without the scheduler library the search starts at row
    // 1, which the STHDA clamp to 48000 needs.
    Profile(5, 1);
    Rescan(SetText({Device("sb", {Interface("sb", {Pin("render", 6)})}, "sbpci"),
                    Device("st", {Interface("st", {Pin("render", 2, 16, 8000, 96000)})}, "STHDA")}));
    ASSERT_EQ(2u, Devices().size());
    EXPECT_EQ(2u, Devices()[0]->FirstInterface()->FirstPin()->channels) << "at most two channels";
    PinNode* clamped = Devices()[1]->FirstInterface()->FirstPin();
    EXPECT_EQ(48000u, clamped->lowRate);
    EXPECT_EQ(48000u, clamped->highRate);
}

}  // namespace
}  // namespace dravik::test
