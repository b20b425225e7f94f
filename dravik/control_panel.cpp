#include "dravik/control_panel.h"

#include <atomic>
#include <utility>

#include "dravik/driver_state.h"
#include "dravik/panel_resources.h"
#include "dravik/panel_texts.h"
#include "dravik/process_state.h"
#include "dravik/settings.h"
#include "dravik/window_posts.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/records.h"

namespace dravik {
namespace {

using winplat::TreeItem;

constexpr int32_t kLatencySliderMax = 64;
constexpr int32_t kLatencyStep = 16;
constexpr int32_t kOffsetSliderMax = 20;
constexpr int32_t kKernelSliderMin = 2;
constexpr int32_t kKernelSliderMax = 4;

const int32_t kAdvancedOnly[] = {kResampleCheck,   kForce16BitCheck,  kHardwareBufferCheck, kLatencyHeader,
                                 kInLatencyLabel,  kInLatencySlider,  kOutLatencyLabel,     kOutLatencySlider,
                                 kKernelLabel,     kKernelSlider,     kOptionsHeader,       kHardwareBufferLabel,
                                 kResampleLabel,   kForce16BitLabel};
const int32_t kSimpleOnly[] = {kPicture, kHeaderBarTop, kHeaderBarBottom};
const int32_t kHeaders[] = {kLatencyHeader, kHeaderBarBottom, kOptionsHeader, kBufferSizeLabel,
                            kTreeHeader,    kHeaderBarTop,    kLowerHeader};

std::atomic<int32_t> singlePanel{1};
std::atomic<int32_t> panelsOpen{0};
std::atomic<bool> panelPending{false};
std::atomic<win::HWND> panelWindow{nullptr};

TreeItem ItemOf(const NodeHeader* node) {
    return static_cast<TreeItem>(reinterpret_cast<uintptr_t>(node->treeItem));
}

void SetItemOf(NodeHeader* node, TreeItem item) {
    node->treeItem = reinterpret_cast<void*>(static_cast<uintptr_t>(item));
}

template <typename Visit>
void ForEachNode(Visit visit) {
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        visit(static_cast<NodeHeader*>(device));
        for (InterfaceNode* iface = device->FirstInterface(); iface != nullptr; iface = iface->Next()) {
            visit(static_cast<NodeHeader*>(iface));
            for (PinNode* pin = iface->FirstPin(); pin != nullptr; pin = pin->Next()) visit(static_cast<NodeHeader*>(pin));
        }
    }
}

bool Selected(const NodeHeader* node) { return node != nullptr && (node->flags & kSelected) != 0; }

// Whether the node still belongs to the current tree (a rescan replaces every node).
bool InTree(const NodeHeader* wanted) {
    bool found = false;
    ForEachNode([&](NodeHeader* node) { found = found || node == wanted; });
    return found;
}

bool Only(const NodeHeader* node) { return node != nullptr && node->next == nullptr; }

std::string Number(int64_t value) { return std::to_string(value); }

}  // namespace

PanelController::PanelController() : DialogController(PanelTemplate()) { SetTemplateId(kPanelDialogId); }

bool PanelController::Advanced() const { return (GlobalFlags() & kFlagAdvancedView) != 0; }

NodeHeader* PanelController::NodeOf(TreeItem item) const {
    const winplat::TreeNode* node = Model().FindTreeItem(item);
    auto* found = node != nullptr ? reinterpret_cast<NodeHeader*>(node->param) : nullptr;
    return found != nullptr && InTree(found) && ItemOf(found) == item ? found : nullptr;
}

DeviceNode* PanelController::CurrentDevice() const { return InTree(current_) ? DeviceOf(current_) : nullptr; }

bool PanelController::RealtimeHere() const {
    DeviceNode* device = CurrentDevice();
    if (device == nullptr || (device->flags & kRealtime) == 0) return false;
    InterfaceNode* iface = InterfaceOf(current_);
    return iface == nullptr || (iface->flags & kRealtime) != 0;
}

bool PanelController::OnInitDialog(win::LPARAM) {
    panelWindow = Window();
    uint32_t position = Globals().wndPos;
    Model().MoveTo(static_cast<int16_t>(position & 0xFFFF), static_cast<int16_t>(position >> 16));
    Model().SetImage(kPicture, kBitmapPicture);
    Model().SetImage(kRestorePicture, kBitmapRestore);
    Model().SetTooltip(kBufferSizeSlider, LoadPanelString(kStrLatencyTip));
    Model().SetTooltip(kRestoreButton, LoadPanelString(kStrRestoreDefaults));
    Globals().flags |= kFlagAdvancedView;
    RefreshEverything();
    ShowHostBufferSize();
    Model().SetFocus(kTreeId);
    return false;
}

void PanelController::ShowViewControls() {
    bool advanced = Advanced();
    for (int32_t id : kAdvancedOnly) Model().SetVisible(id, advanced);
    for (int32_t id : kSimpleOnly) Model().SetVisible(id, !advanced);
    const char* text = LoadPanelString(advanced ? kStrSimpleView : kStrAdvancedOptions);
    Model().SetImage(kTogglePicture, advanced ? kBitmapSimpleView : kBitmapAdvanced);
    Model().SetText(kViewToggle, text);
    Model().SetTooltip(kViewToggle, text);
}

void PanelController::RefreshEverything() {
    refreshing_ = true;
    ShowViewControls();
    {
        DriverLockGuard hold;
        RebuildTree();
        RefreshControls();
    }
    refreshing_ = false;
}

void PanelController::InsertItem(NodeHeader* node, TreeItem parent, const std::string& text, bool button) {
    winplat::TreeNode item;
    item.text = text;
    NodeStatus status = StatusOf(node);
    item.image = status.image;
    item.check = Selected(node) ? 2 : 1;
    item.expanded = (node->flags & kNodeExpanded) != 0;
    item.button = button;
    item.param = reinterpret_cast<intptr_t>(node);
    SetItemOf(node, Model().InsertTreeItem(kTreeId, parent, item));
}

void PanelController::RebuildTree() {
    bool wasRefreshing = refreshing_;
    refreshing_ = true;
    bool advanced = Advanced();
    if (!InTree(current_)) current_ = nullptr;
    Model().DeleteAllTreeItems(kTreeId);
    ForEachNode([](NodeHeader* node) { SetItemOf(node, winplat::kTreeRoot); });
    for (DeviceNode* device = FirstDevice(); device != nullptr; device = device->Next()) {
        InterfaceNode* first = device->FirstInterface();
        bool collapsed = Only(first) && Selected(first) && Only(first->FirstPin()) && Selected(first->FirstPin());
        InsertItem(device, winplat::kTreeRoot, DeviceItemText(*device), advanced && !collapsed);
        if (!advanced) continue;
        for (InterfaceNode* iface = first; iface != nullptr; iface = iface->Next()) {
            TreeItem parent = ItemOf(device);
            if (!(iface == first && Only(iface) && Selected(iface))) {
                InsertItem(iface, parent, iface->friendlyName != nullptr ? iface->friendlyName : "", false);
                parent = ItemOf(iface);
            }
            PinNode* firstPin = iface->FirstPin();
            if (Only(firstPin) && Selected(firstPin)) continue;
            for (PinNode* pin = firstPin; pin != nullptr; pin = pin->Next()) {
                InsertItem(pin, parent, PinDescription(*pin), false);
            }
        }
    }
    if (!InTree(current_) || ItemOf(current_) == winplat::kTreeRoot) current_ = FirstDevice();
    if (current_ != nullptr) Model().SelectTreeItem(kTreeId, ItemOf(current_));
    refreshing_ = wasRefreshing;
}

void PanelController::RedrawItems() {
    ForEachNode([this](NodeHeader* node) {
        TreeItem item = ItemOf(node);
        if (item == winplat::kTreeRoot) return;
        Model().SetTreeItemImage(item, StatusOf(node).image);
        Model().SetTreeItemCheck(item, Selected(node) ? 2 : 1);
    });
}

void PanelController::RefreshControls() {
    bool wasRefreshing = refreshing_;
    refreshing_ = true;
    DeviceNode* device = CurrentDevice();
    if (device != nullptr) {
        Model().SetRange(kBufferSizeSlider, 0, kBufferSliderMax);
        Model().SetPosition(kBufferSizeSlider, PositionOfBufferSize(static_cast<int32_t>(device->bufferSize)));
        Model().SetText(kBufferSizeLabel, std::string(LoadPanelString(kStrBufferSize)) + Number(device->bufferSize) +
                                              LoadPanelString(kStrSamples));
        Model().SetRange(kInLatencySlider, 0, kLatencySliderMax);
        Model().SetPosition(kInLatencySlider, static_cast<int32_t>(device->ltcyIn / kLatencyStep));
        Model().SetText(kInLatencyLabel,
                        std::string(LoadPanelString(kStrIn)) + Number(device->ltcyIn) + LoadPanelString(kStrSamples));
        Model().SetRange(kOutLatencySlider, 0, kLatencySliderMax);
        Model().SetPosition(kOutLatencySlider, static_cast<int32_t>(device->ltcyOut / kLatencyStep));
        Model().SetText(kOutLatencyLabel,
                        std::string(LoadPanelString(kStrOut)) + Number(device->ltcyOut) + LoadPanelString(kStrSamples));
        bool realtime = RealtimeHere();
        if (realtime) {
            uint32_t offset = device->bufferPosition > kOffsetSliderMax ? kOffsetSliderMax : device->bufferPosition;
            Model().SetRange(kKernelSlider, 0, kOffsetSliderMax);
            Model().SetPosition(kKernelSlider, static_cast<int32_t>(offset));
            Model().SetText(kKernelLabel, std::string(LoadPanelString(kStrBufferOffset)) + Number(device->bufferPosition) +
                                              LoadPanelString(kStrMs));
        } else {
            uint32_t buffers = device->kernelBuffers < 2 ? 2 : device->kernelBuffers;
            Model().SetRange(kKernelSlider, kKernelSliderMin, kKernelSliderMax);
            Model().SetPosition(kKernelSlider, static_cast<int32_t>(buffers));
            Model().SetText(kKernelLabel, std::string(LoadPanelString(kStrKernelBuffers)) + Number(buffers));
        }
        Model().SetCheck(kResampleCheck, (device->flags & kAlwaysResample) != 0 ? 1 : 0);
        Model().SetCheck(kForce16BitCheck, (device->flags & kForce16Bit) != 0 ? 1 : 0);
        Model().SetCheck(kHardwareBufferCheck,
                         (device->flags & ((device->flags & kRealtime) != 0 ? kAllowPullMode : kHardwareBuffer)) != 0);
        Model().SetText(kHardwareBufferLabel, LoadPanelString(realtime ? kStrPullMode : kStrHardwareBuffer));
    } else {
        for (int32_t check : {kResampleCheck, kForce16BitCheck, kHardwareBufferCheck}) Model().SetCheck(check, 0);
    }
    ShowHostBufferSize();
    refreshing_ = wasRefreshing;
}

void PanelController::ShowHostBufferSize() {
    int32_t state = Driver().state.load();
    if (state == kStatePrepared || state == kStateRunning) {
        int32_t position = PositionOfBufferSize(Driver().hostBufferSize);
        int32_t low = position > 0 ? position - 1 : 0;
        int32_t high = position < kBufferSliderMax ? position + 1 : kBufferSliderMax;
        Model().SetSelection(kBufferSizeSlider, low, high);
    } else {
        Model().ClearSelection(kBufferSizeSlider);
    }
}

void PanelController::ReadBackExpanded(bool save) {
    ForEachNode([this, save](NodeHeader* node) {
        const winplat::TreeNode* item = Model().FindTreeItem(ItemOf(node));
        if (ItemOf(node) == winplat::kTreeRoot || item == nullptr) return;
        uint32_t flags = item->expanded ? (node->flags | kNodeExpanded) : (node->flags & ~kNodeExpanded);
        if (flags == node->flags) return;
        node->flags = flags;
        if (save) SaveNodeSettings(node);
    });
}

void PanelController::ToggleSelection(NodeHeader* node) {
    if (node == nullptr) return;
    bool reset = false;
    {
        DriverLockGuard hold;
        reset = ToggleUnderLock(node);
    }
    // The host may call back into the driver: the lock is not held across the request.
    if (reset) RequestHostReset();
}

bool PanelController::ToggleUnderLock(NodeHeader* node) {
    bool advanced = Advanced();
    if (advanced) ReadBackExpanded(false);
    if (node->level == kLevelPin) {
        auto* pin = static_cast<PinNode*>(node);
        pin->flags ^= kSelected;
        if (Selected(pin) && pin->interface != nullptr) {
            for (PinNode* other = pin->interface->FirstPin(); other != nullptr; other = other->Next()) {
                if (other == pin || other->dataFlow != pin->dataFlow || !Selected(other)) continue;
                other->flags &= ~kSelected;
                SaveNodeSettings(other);
            }
        }
    } else if (node->level == kLevelInterface || advanced) {
        node->flags ^= kSelected;
    } else {
        node->flags |= kSelected;
        for (DeviceNode* other = FirstDevice(); other != nullptr; other = other->Next()) {
            if (other == node || !Selected(other)) continue;
            other->flags &= ~kSelected;
            SaveNodeSettings(other);
        }
    }
    SaveNodeSettings(node);
    RedrawItems();
    current_ = node;
    RefreshControls();
    bool pathSelected = Selected(DeviceOf(node)) && (node->level != kLevelPin || Selected(InterfaceOf(node)));
    return pathSelected && Driver().state.load() != kStateLoaded;
}

void PanelController::OnTreeSelect(int32_t, TreeItem item) {
    NodeHeader* node = NodeOf(item);
    if (node == nullptr || node == current_) return;
    current_ = node;
    if (refreshing_) return;
    DriverLockGuard hold;
    RefreshControls();
}

void PanelController::OnTreeCheckClick(int32_t, TreeItem item) {
    NodeHeader* node = NodeOf(item);
    if (node == nullptr) return;
    if (!Advanced()) Model().SetTreeItemExpanded(item, false);
    ToggleSelection(node);
}

void PanelController::OnTreeIconClick(int32_t, TreeItem item) { ToggleSelection(NodeOf(item)); }

std::string PanelController::OnTreeInfoTip(int32_t, TreeItem item) {
    DriverLockGuard hold;
    return NodeInfoTip(NodeOf(item));
}

void PanelController::OnHScroll(int32_t id, int32_t code, int32_t position) {
    if (refreshing_ || Model().Focus() != id) return;
    {
        DriverLockGuard hold;
        SliderMoved(id, code, position);
    }
    FlushReset();
}

void PanelController::SliderMoved(int32_t id, int32_t code, int32_t position) {
    DeviceNode* device = CurrentDevice();
    if (device == nullptr) return;
    bool selected = Selected(device);
    if (id == kBufferSizeSlider) {
        auto size = static_cast<uint32_t>(BufferSizeAtPosition(position));
        if (size != device->bufferSize) {
            device->bufferSize = size;
            SaveNodeSettings(device);
            Model().SetText(kBufferSizeLabel,
                            std::string(LoadPanelString(kStrBufferSize)) + Number(size) + LoadPanelString(kStrSamples));
            if (!selected) return;
            RedrawItems();
        }
        if (code == winplat::TB_ENDTRACK && selected) resetWanted_ = true;
    } else if (id == kInLatencySlider || id == kOutLatencySlider) {
        bool input = id == kInLatencySlider;
        auto value = static_cast<uint32_t>(position * kLatencyStep);
        (input ? device->ltcyIn : device->ltcyOut) = value;
        SaveNodeSettings(device);
        Model().SetText(input ? kInLatencyLabel : kOutLatencyLabel,
                        std::string(LoadPanelString(input ? kStrIn : kStrOut)) + Number(value) +
                            LoadPanelString(kStrSamples));
    } else if (id == kKernelSlider) {
        if (RealtimeHere()) {
            device->bufferPosition = static_cast<uint32_t>(position);
            SaveNodeSettings(device);
            Model().SetText(kKernelLabel,
                            std::string(LoadPanelString(kStrBufferOffset)) + Number(position) + LoadPanelString(kStrMs));
            return;
        }
        device->kernelBuffers = static_cast<uint32_t>(position);
        SaveNodeSettings(device);
        Model().SetText(kKernelLabel,
                        std::string(LoadPanelString(kStrKernelBuffers)) + Number(position < 2 ? 2 : position));
        if (selected && code == winplat::TB_ENDTRACK) {
            RedrawItems();
            resetWanted_ = true;
        }
    }
}

void PanelController::OptionClicked(uint32_t bit) {
    {
        DriverLockGuard hold;
        DeviceNode* device = CurrentDevice();
        if (device != nullptr) {
            device->flags &= ~bit;
            SaveNodeSettings(device);
            if (Selected(device)) {
                RedrawItems();
                resetWanted_ = true;
            }
        }
        // The control flipped its own check; the device's bits decide what it shows.
        RefreshControls();
    }
    FlushReset();
}

void PanelController::FlushReset() {
    if (std::exchange(resetWanted_, false)) RequestHostReset();
}

void PanelController::BackToTree() { Model().SetFocus(kTreeId); }

void PanelController::OnCommand(int32_t id) {
    switch (id) {
        case kResampleCheck: OptionClicked(kAlwaysResample); return;
        case kForce16BitCheck: OptionClicked(kForce16Bit); return;
        case kHardwareBufferCheck: {
            DeviceNode* device = CurrentDevice();
            OptionClicked(device != nullptr && (device->flags & kRealtime) != 0 ? kAllowPullMode : kHardwareBuffer);
            return;
        }
        case kViewToggle: {
            Globals().flags ^= kFlagAdvancedView;
            SaveNodeSettings(nullptr);
            RefreshEverything();
            BackToTree();
            return;
        }
        case kRestoreButton:
            if (Driver().state.load() != kStateLoaded) {
                SetPendingDefaults();
                {
                    DriverLockGuard hold;
                    RedrawItems();
                }
                RequestHostReset();
            }
            BackToTree();
            return;
        default: return;
    }
}

std::optional<winplat::ControlColours> PanelController::OnControlColours(int32_t id) {
    int32_t background = kColourControl;
    if (id == 0) background = kColourDialog;
    for (int32_t header : kHeaders) {
        if (header == id) background = kColourHeader;
    }
    return winplat::ControlColours{PanelColour(kColourText), PanelColour(background)};
}

void PanelController::OnMove(int32_t x, int32_t y) {
    Globals().wndPos = (static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF);
}

void PanelController::OnClose() {
    Driver().audioDisabled = false;
    BackToTree();
    {
        DriverLockGuard hold;
        ReadBackExpanded(true);
        SaveNodeSettings(nullptr);
    }
    EndDialog(0);
    panelWindow = nullptr;
    if (Driver().state.load() != kStateLoaded) RequestHostReset();
}

win::LRESULT PanelController::OnMessage(win::UINT message, win::WPARAM, win::LPARAM) {
    switch (message) {
        case kPanelStateMessage: {
            DriverLockGuard hold;
            RedrawItems();
            break;
        }
        case kPanelHostSizeMessage: ShowHostBufferSize(); break;
        case kPanelRefreshMessage: RefreshEverything(); break;
        default: break;
    }
    return 0;
}

void ShowControlPanel(win::HWND owner) {
    bool configOnly = reinterpret_cast<uintptr_t>(owner) == kConfigOnlyHandle;
    if (--singlePanel == 0) {
        ++panelsOpen;
        panelPending = false;
        PanelController panel;
        win::DialogBoxParamA(nullptr, reinterpret_cast<const char*>(uintptr_t{kPanelDialogId}),
                             configOnly ? nullptr : owner, &panel, 0);
        panelWindow = nullptr;
        --panelsOpen;
    } else {
        panelPending = false;
        win::HWND panel = panelWindow.load();
        if (panel != nullptr) {
            if (owner != nullptr && !configOnly) win::SetForegroundWindow(owner);
            win::SetForegroundWindow(panel);
        }
    }
    ++singlePanel;
}

void MarkPanelPending() { panelPending = true; }
void ClearPanelPending() { panelPending = false; }
bool PanelInUse() { return panelsOpen.load() > 0 || panelPending.load(); }
win::HWND PanelWindow() { return panelWindow.load(); }

bool PostToPanel(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return PostWhileWindow(panelWindow, message, wParam, lParam);
}

void RequestHostReset() {
    ASIOCallbacks callbacks{};
    {
        // The host sets the callbacks under the lock; the call itself runs without it.
        DriverLockGuard hold;
        callbacks = Driver().callbacks;
    }
    if (callbacks.asioMessage != nullptr) callbacks.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}

}  // namespace dravik
