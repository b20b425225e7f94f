// The control panel (dialog 21000): the device tree, the buffer-size, latency and kernel-buffer
// sliders and the options of the current device. It runs on the tray thread, or on the caller's
// thread for a configuration tool; driver threads only post 1335, 1336 and 1337 to it.
#ifndef DRAVIK_CONTROL_PANEL_H
#define DRAVIK_CONTROL_PANEL_H

#include <cstdint>

#include "dravik/device_tree.h"
#include "platform/win/ui/dialog_controller.h"

namespace dravik {

constexpr win::UINT kPanelStateMessage = 1335;     // wParam: driver state
constexpr win::UINT kPanelHostSizeMessage = 1336;  // wParam: rate, lParam: host buffer size
constexpr win::UINT kPanelRefreshMessage = 1337;   // after a restore-defaults rescan

// The item's check and expanded bits kept in a node's flags.
constexpr uint32_t kNodeExpanded = 0x20;

class PanelController : public winplat::DialogController {
public:
    PanelController();

    NodeHeader* Current() const { return current_; }

protected:
    bool OnInitDialog(win::LPARAM parameter) override;
    void OnCommand(int32_t id) override;
    void OnHScroll(int32_t id, int32_t code, int32_t position) override;
    void OnTreeSelect(int32_t id, winplat::TreeItem item) override;
    void OnTreeCheckClick(int32_t id, winplat::TreeItem item) override;
    void OnTreeIconClick(int32_t id, winplat::TreeItem item) override;
    std::string OnTreeInfoTip(int32_t id, winplat::TreeItem item) override;
    std::optional<winplat::ControlColours> OnControlColours(int32_t id) override;
    void OnMove(int32_t x, int32_t y) override;
    void OnClose() override;
    win::LRESULT OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    bool Advanced() const;
    NodeHeader* NodeOf(winplat::TreeItem item) const;
    DeviceNode* CurrentDevice() const;
    bool RealtimeHere() const;
    void RefreshEverything();
    void ShowViewControls();
    void RebuildTree();
    void InsertItem(NodeHeader* node, winplat::TreeItem parent, const std::string& text, bool button);
    void RedrawItems();
    void RefreshControls();
    void ShowHostBufferSize();
    void ReadBackExpanded(bool save);
    void ToggleSelection(NodeHeader* node);
    // True when the host should be asked to reset.
    bool ToggleUnderLock(NodeHeader* node);
    void SliderMoved(int32_t id, int32_t code, int32_t position);
    void OptionClicked(uint32_t bit);
    void BackToTree();
    // Asks the host to reset when a change under the driver lock wanted it.
    void FlushReset();

    NodeHeader* current_ = nullptr;
    bool refreshing_ = false;
    bool resetWanted_ = false;
};

// Runs the panel, or only raises it when it is open already. owner: the tray window, or
// kConfigOnlyHandle for a configuration tool (no owner).
void ShowControlPanel(win::HWND owner);
// Marks a panel about to open (controlPanel's post), so the tray is not stopped meanwhile.
void MarkPanelPending();
void ClearPanelPending();
// A panel is open or about to open.
bool PanelInUse();
win::HWND PanelWindow();
// Posts to the open panel (retrying while it exists); false without a panel.
bool PostToPanel(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// asioMessage(3) to the host, when it gave its callbacks.
void RequestHostReset();

}  // namespace dravik

#endif
