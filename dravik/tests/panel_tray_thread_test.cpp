/*
 * Checks that the tray window lives from the first driver reference to the last release, and that
 * a pending panel holds off its end.
 */
#include "dravik/tray_thread.h"

#include <gtest/gtest.h>

#include "dravik/com_server.h"
#include "dravik/control_panel.h"
#include "dravik/driver_object.h"
#include "platform/win/test_support/sim_root.h"
#include "platform/win/ui/messages.h"

namespace dravik {
namespace {

IASIO* TakeDriver() {
    void* object = nullptr;
    EXPECT_EQ(LookupInterface(DriverClassId(), &object), win::S_OK);
    return static_cast<IASIO*>(object);
}

TEST(TrayThread, RunsWhileTheDriverIsReferencedAndOutlivesAnOpenPanel) {
    winplattest::SimRoot root;
    IASIO* driver = TakeDriver();
    win::HWND window = TrayWindow();
    ASSERT_NE(window, nullptr) << "the window exists once the start returns";
    EXPECT_TRUE(win::IsWindow(window));

    // The mark must be set before the release below, which drops the only reference taken here and
    // would otherwise stop the tray.
    MarkPanelPending();
    driver->Release();
    EXPECT_EQ(TrayWindow(), window) << "no tray stop while a panel is about to open";

    ClearPanelPending();
    driver = TakeDriver();
    EXPECT_EQ(TrayWindow(), window) << "one tray thread";
    // Clearing the mark did not stop the tray by itself; this next last release does.
    driver->Release();
    EXPECT_EQ(TrayWindow(), nullptr);
    EXPECT_FALSE(win::IsWindow(window));
}

}  // namespace
}  // namespace dravik
