/*
 * Checks how the tray icon turns the driver's state into a caption, an icon id and a balloon.
 * TrayBaseText makes the caption from the host program's path; a TrayIcon is Reset with a caption
 * and then given one TrayShown after another. The tests look at the notify record it holds after
 * an Update, with a null window passed to Reset.
 */
#include "dravik/tray_icon.h"

#include <gtest/gtest.h>

#include <string>

#include "dravik/driver_state.h"
#include "platform/win/ui/records.h"

namespace dravik {
namespace {

TEST(TrayIcon, BaseTextNamesTheProgram) {
    struct Case {
        std::string path;
        std::string text;
    };
    // The last path part loses its extension and gains a capital, but a leading dot does not start
    // an extension. The long name is cut so that the 14 characters of the prefix plus 49 make 63,
    // which leaves room for the terminator in a 64-byte field.
    const Case cases[] = {
        {"/usr/bin/asio-probe", "Dravik v2.1 - Asio-probe"},
        {"/opt/x/host.exe", "Dravik v2.1 - Host"},
        {"/opt/x/.hidden", "Dravik v2.1 - .hidden"},
        {"plain", "Dravik v2.1 - Plain"},
        {"/a/" + std::string(80, 'z'), "Dravik v2.1 - Z" + std::string(48, 'z')},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayBaseText(c.path), c.text) << c.path;
}

struct Step {
    TrayShown shown;
    bool changed;
    uint16_t icon;
    bool balloon;
};

TEST(TrayIcon, UpdatesOnlyOnChange) {
    const TrayShown loaded{kStateLoaded, false, 0, 44100, false};
    const TrayShown ready{kStateInitialised, false, 512, 44100, false};
    const TrayShown running{kStateRunning, false, 512, 44100, false};
    const TrayShown glitch{kStateRunning, true, 512, 44100, false};
    const TrayShown faster{kStateRunning, false, 512, 48000, true};
    // The order matters, as each step is judged against the one before it. A repeated state
    // reports no change and carries no balloon, and leaving the glitch state brings the running
    // icon back without a new balloon.
    const Step steps[] = {
        {loaded, false, 22300, false},  {ready, true, 22301, false},  {ready, false, 22301, false},
        {running, true, 22302, true},   {running, false, 22302, false}, {glitch, true, 22304, false},
        {faster, true, 22302, false},   {ready, true, 22301, false},  {loaded, true, 22300, false},
    };
    TrayIcon icon;
    icon.Reset(nullptr, 6, "Dravik v2.1 - Asio-probe");
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(icon.Update(step.shown), step.changed) << i;
        EXPECT_EQ(winplat::IconId(icon.Record().hIcon), step.icon) << i;
        EXPECT_EQ((icon.Record().uFlags & win::NIF_INFO) != 0, step.balloon) << i;
    }
}

TEST(TrayIcon, BalloonAndTipWhileRunning) {
    TrayIcon icon;
    icon.Reset(nullptr, 5, "Dravik v2.1 - Asio-probe");
    ASSERT_TRUE(icon.Update({kStateRunning, false, 512, 44100, false}));
    const win::NOTIFYICONDATAA& record = icon.Record();
    EXPECT_EQ(record.cbSize, win::NOTIFYICONDATAA_V2_SIZE);
    EXPECT_STREQ(record.szInfo, "512 Samples 44100Hz");
    EXPECT_STREQ(record.szInfoTitle, "Dravik v2.1 - Asio-probe");
    EXPECT_EQ(record.uTimeout, 4000u);
    EXPECT_STREQ(record.szTip, "Dravik v2.1 - Asio-probe\r\r512 Samples  44100 Hz");

    // The second argument of Reset decides the form of the record: 5 gave the V2 size with balloon
    // fields and a longer tip, while 4 gives the V1 size, no NIF_INFO and the bare caption as tip.
    TrayIcon old;
    old.Reset(nullptr, 4, "Dravik v2.1 - Asio-probe");
    EXPECT_TRUE(old.Update({kStateRunning, false, 512, 44100, false}));
    EXPECT_EQ(old.Record().cbSize, win::NOTIFYICONDATAA_V1_SIZE);
    EXPECT_EQ(old.Record().uFlags & win::NIF_INFO, 0u);
    EXPECT_STREQ(old.Record().szTip, "Dravik v2.1 - Asio-probe");
}

}  // namespace
}  // namespace dravik
