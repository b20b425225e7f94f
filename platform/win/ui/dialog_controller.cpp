/*
 * Connects a dialog's model, window, view and handlers. User actions enter through the User
 * methods, which check that the control can be used, change the model and then call an On handler.
 * The model reports its changes back to this object as its listener, and they go on to the view or
 * to further handlers. Window messages arrive in HandleMessage. Handlers may end the dialog at any
 * step, so the code looks at ended_ again between steps; Open clears it and Forget destroys the
 * window.
 */
#include "platform/win/ui/dialog_controller.h"

#include <cstdio>

#include "platform/win/debug_output.h"
#include "platform/win/ui/records.h"

namespace winplat {
namespace {

// Runs a std::function<void()> passed by address on the dialog's thread.
constexpr win::UINT kPerformMessage = 0xBFFE;
constexpr int32_t kEditNotifyDepth = 8;

std::string Key(int32_t id) { return std::to_string(id); }

// Pads to six digits: 0xFF becomes "0000FF".
std::string Hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}

// Calls itself for the children of each node, so the output nests like the tree. Items the model
// no longer knows are skipped, and "button" and "selected" appear only when true.
Json::Value TreeJson(const DialogModel& model, const std::vector<TreeItem>& items, TreeItem selected) {
    Json::Value list(Json::arrayValue);
    for (TreeItem item : items) {
        const TreeNode* node = model.FindTreeItem(item);
        if (node == nullptr) continue;
        Json::Value entry;
        entry["text"] = node->text;
        entry["image"] = node->image;
        entry["check"] = node->check;
        entry["expanded"] = node->expanded;
        if (node->button) entry["button"] = true;
        if (item == selected) entry["selected"] = true;
        entry["children"] = TreeJson(model, node->children, selected);
        list.append(entry);
    }
    return list;
}

}  // namespace

DialogController::DialogController(DialogTemplate dialogTemplate) : model_(dialogTemplate) {
    // The model calls back into this object from now on, so the controller has to stay at its
    // address.
    model_.SetListener(this);
}

DialogController::~DialogController() {
    win::HWND window = window_.load();
    // The window may still exist when the controller goes away; without this it would keep a
    // handler that has been destroyed.
    if (window != nullptr) DetachWindowHandler(window);
}

// The first call decides the result and later ones are ignored. ended_ is set before the view is
// told, so a view that calls back into EndDialog returns at once.
void DialogController::EndDialog(intptr_t result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (view_ != nullptr) view_->Ended(*this, result);
}

// By default only OK and Cancel do something: they end the dialog with their own id as the result.
void DialogController::OnCommand(int32_t id) {
    if (id == win::IDOK || id == win::IDCANCEL) EndDialog(id);
}

void DialogController::OnClose() { EndDialog(win::IDCANCEL); }

// The gate for user actions on controls: it gives null once the dialog has ended, and for a
// control that is unknown, hidden, disabled or of another kind. Program code that changes the
// model directly does not pass through it.
const Control* DialogController::Usable(int32_t id, std::initializer_list<ControlKind> kinds) const {
    if (ended_) return nullptr;
    const Control* control = model_.Find(id);
    if (control == nullptr || !control->visible || !control->enabled) return nullptr;
    for (ControlKind kind : kinds) {
        if (control->kind == kind) return control;
    }
    return nullptr;
}

bool DialogController::UserClick(int32_t id) {
    const Control* control =
        Usable(id, {ControlKind::Button, ControlKind::OwnerDrawButton, ControlKind::CheckBox});
    if (control == nullptr) return false;
    model_.SetFocus(id);
    // The box is flipped before OnCommand, so the handler reads the new state. Any value other
    // than 0 turns into 0.
    if (control->kind == ControlKind::CheckBox) model_.SetCheck(id, control->check == 0 ? 1 : 0);
    OnCommand(id);
    return true;
}

bool DialogController::UserSlider(int32_t id, int32_t position, bool focus) {
    const Control* control = Usable(id, {ControlKind::Trackbar});
    if (control == nullptr) return false;
    if (focus) model_.SetFocus(id);
    model_.SetPosition(id, position);
    // The handler gets the position the model holds after the change, not the argument, so the two
    // may differ if the model adjusts it.
    OnHScroll(id, TB_THUMBPOSITION, control->position);
    // The first notification may have ended the dialog, in which case the end of the drag is not
    // reported. The position is read anew, so a change made by the first handler shows.
    if (!ended_) OnHScroll(id, TB_ENDTRACK, control->position);
    return true;
}

bool DialogController::UserSelect(int32_t id, int32_t index) {
    const Control* control = Usable(id, {ControlKind::ListBox, ControlKind::ComboBox});
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (control == nullptr || index < 0 || static_cast<size_t>(index) >= control->items.size()) return false;
    model_.SetFocus(id);
    model_.SetListSelection(id, index);
    OnListSelect(id, index, false);
    return true;
}

// Selects like UserSelect, but accepts list boxes only and passes true as the last argument, by
// which the handler tells the two actions apart.
bool DialogController::UserMark(int32_t id, int32_t index) {
    const Control* control = Usable(id, {ControlKind::ListBox});
    if (control == nullptr || index < 0 || static_cast<size_t>(index) >= control->items.size()) return false;
    model_.SetFocus(id);
    model_.SetListSelection(id, index);
    OnListSelect(id, index, true);
    return true;
}

// Calls no handler itself; OnEditChange is reached through EditChanged when the model notifies its
// listener.
bool DialogController::UserEdit(int32_t id, const std::string& text) {
    if (Usable(id, {ControlKind::Edit}) == nullptr) return false;
    model_.SetFocus(id);
    model_.SetText(id, text);
    return true;
}

bool DialogController::UserTreeSelect(int32_t id, TreeItem item) {
    // The item must belong to this very tree: an item of another tree control is refused even if
    // it exists.
    if (Usable(id, {ControlKind::TreeView}) == nullptr || model_.TreeOf(item) != id) return false;
    model_.SetFocus(id);
    model_.SelectTreeItem(id, item);
    return true;
}

bool DialogController::UserTreeCheck(int32_t id, TreeItem item) {
    if (Usable(id, {ControlKind::TreeView}) == nullptr || model_.TreeOf(item) != id) return false;
    model_.SetFocus(id);
    // Switches between 1 and 2: a 2 becomes 1, and anything else, 0 included, becomes 2.
    model_.SetTreeItemCheck(item, model_.FindTreeItem(item)->check == 2 ? 1 : 2);
    if (!ended_) OnTreeCheckClick(id, item);
    return true;
}

bool DialogController::UserTreeIcon(int32_t id, TreeItem item) {
    if (Usable(id, {ControlKind::TreeView}) == nullptr || model_.TreeOf(item) != id) return false;
    model_.SetFocus(id);
    model_.SelectTreeItem(id, item);
    // Selecting the item can run OnTreeSelect, which may end the dialog, so the icon click is
    // reported only if it is still open.
    if (!ended_) OnTreeIconClick(id, item);
    return true;
}

bool DialogController::UserMove(int32_t x, int32_t y) {
    if (ended_) return false;
    model_.MoveTo(x, y);
    OnMove(x, y);
    return true;
}

// Asks the dialog to close but does not force it: OnClose may leave it open, and OpenModal deals
// with that case.
void DialogController::UserClose() {
    if (!ended_) OnClose();
}

std::string DialogController::InfoTip(int32_t id, TreeItem item) {
    if (model_.TreeOf(item) != id) return {};
    return CutCharacters(OnTreeInfoTip(id, item), kInfoTipCharacters);
}

std::optional<ControlColours> DialogController::Colours(int32_t id) { return OnControlColours(id); }

// Describes the current state as JSON, keyed by control id. Defaults are left out to keep it
// short: disabled controls are listed instead of enabled ones, and empty texts, tooltips and zero
// images are omitted. Colours are asked from the handler at the time of the dump, so
// OnControlColours runs here.
Json::Value DialogController::Dump() {
    Json::Value root;
    root["caption"] = model_.Caption();
    root["focus"] = model_.Focus();
    Json::Value visible(Json::arrayValue);
    Json::Value disabled(Json::arrayValue);
    Json::Value labels(Json::objectValue);
    Json::Value images(Json::objectValue);
    Json::Value tooltips(Json::objectValue);
    Json::Value checks(Json::objectValue);
    Json::Value sliders(Json::objectValue);
    Json::Value progress(Json::objectValue);
    Json::Value lists(Json::objectValue);
    Json::Value colours(Json::objectValue);
    Json::Value tree(Json::arrayValue);
    bool treeDone = false;
    auto addColours = [&](int32_t id) {
        std::optional<ControlColours> pair = OnControlColours(id);
        if (!pair) return;
        Json::Value entry;
        entry["text"] = Hex(pair->text);
        entry["background"] = Hex(pair->background);
        colours[Key(id)] = entry;
    };
    // Id 0 is asked for separately, before the ids the model lists, and its colours appear under
    // the key "0".
    addColours(0);
    for (int32_t id : model_.Ids()) {
        const Control& control = *model_.Find(id);
        std::string key = Key(id);
        if (control.visible) visible.append(id);
        if (!control.enabled) disabled.append(id);
        if (!control.text.empty()) labels[key] = control.text;
        if (control.image != 0) images[key] = control.image;
        if (!control.tooltip.empty()) tooltips[key] = control.tooltip;
        addColours(id);
        switch (control.kind) {
            case ControlKind::CheckBox: checks[key] = control.check; break;
            case ControlKind::Trackbar: {
                Json::Value slider;
                slider["min"] = control.rangeMin;
                slider["max"] = control.rangeMax;
                slider["pos"] = control.position;
                // Gives [min, max] when a selection is set and null otherwise, so that a selection
                // of 0 to 0 differs from none.
                if (control.hasSelection) {
                    slider["selection"].append(control.selectionMin);
                    slider["selection"].append(control.selectionMax);
                } else {
                    slider["selection"] = Json::nullValue;
                }
                sliders[key] = slider;
                break;
            }
            case ControlKind::Progress: {
                Json::Value bar;
                bar["min"] = control.rangeMin;
                bar["max"] = control.rangeMax;
                bar["pos"] = control.position;
                bar["step"] = control.step;
                progress[key] = bar;
                break;
            }
            case ControlKind::ListBox:
            case ControlKind::ComboBox: {
                Json::Value list;
                list["items"] = Json::Value(Json::arrayValue);
                list["images"] = Json::Value(Json::arrayValue);
                for (const ListItem& item : control.items) {
                    list["items"].append(item.text);
                    list["images"].append(item.image);
                }
                list["selection"] = control.selection;
                lists[key] = list;
                break;
            }
            case ControlKind::TreeView:
                // The output has room for one tree, so the first tree view in the order of the ids
                // is the one shown.
                if (!treeDone) tree = TreeJson(model_, control.roots, control.treeSelection);
                treeDone = true;
                break;
            default: break;
        }
    }
    root["visible"] = visible;
    root["disabled"] = disabled;
    root["labels"] = labels;
    root["images"] = images;
    root["tooltips"] = tooltips;
    root["checks"] = checks;
    root["sliders"] = sliders;
    root["progress"] = progress;
    root["lists"] = lists;
    root["tree"] = tree;
    root["colours"] = colours;
    return root;
}

// Runs the action on the window's thread and waits for it. It has to be sent, not posted, because
// the message carries the address of a local function object that must outlive its use. The flag
// stays false if the message never reaches a handler, for instance because the window is gone.
bool PerformOnWindow(win::HWND window, const std::function<void()>& action) {
    bool ran = false;
    std::function<void()> wrapped = [&] {
        action();
        ran = true;
    };
    win::SendMessageA(window, kPerformMessage, 0, reinterpret_cast<win::LPARAM>(&wrapped));
    return ran;
}

bool DialogController::Perform(const std::function<void()>& action) {
    win::HWND window = window_.load();
    // Without a window there is no thread to switch to, so the action runs on the caller's.
    if (window == nullptr) {
        action();
        return true;
    }
    return PerformOnWindow(window, action);
}

void DialogController::ControlChanged(int32_t id) {
    // No view is attached to a modeless dialog or during OnInitDialog, and the change then stays
    // in the model.
    if (view_ != nullptr) view_->Changed(*this, id);
}

void DialogController::TreeSelectionChanged(int32_t id, TreeItem item) { OnTreeSelect(id, item); }

// A handler that changes its own field comes back here before it has returned. Depths 0 to 7 call
// the handler; the ninth nested call is reported and dropped, which breaks an endless loop. The
// counter is shared by all edit fields of the dialog, so two fields that change each other are
// caught as well.
void DialogController::EditChanged(int32_t id) {
    if (editDepth_ >= kEditNotifyDepth) {
        ReportDebugLine("edit field " + std::to_string(id) + ": its change handler keeps changing it");
        return;
    }
    ++editDepth_;
    OnEditChange(id);
    --editDepth_;
}

win::LRESULT DialogController::HandleMessage(win::HWND, win::UINT message, win::WPARAM wParam,
                                             win::LPARAM lParam) {
    switch (message) {
        // The address belongs to the thread waiting in PerformOnWindow, so it is used now and not
        // kept.
        case kPerformMessage: (*reinterpret_cast<const std::function<void()>*>(lParam))(); return 1;
        case win::WM_CLOSE: UserClose(); return 0;
        case win::WM_DESTROY:
            OnDestroy();
            // Set directly instead of through EndDialog: the view is not told, and the result
            // stays 0 if nothing ended the dialog earlier.
            if (!ended_) ended_ = true;
            return 0;
        // The last message a window gets. Clearing the handle makes Perform run directly and lets
        // Open create a new window.
        case win::WM_NCDESTROY: window_ = nullptr; return 0;
        case win::WM_SETTEXT: model_.SetCaption(BoundedText(reinterpret_cast<const char*>(lParam), 4096)); return 1;
        case win::WM_MOVE:
            // Both coordinates are signed 16-bit halves, so positions left of or above the origin
            // survive: 0xFFF6000A gives x = 10 and y = -10.
            model_.MoveTo(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
            OnMove(model_.X(), model_.Y());
            return 0;
        default: return OnMessage(message, wParam, lParam);
    }
}

void DialogController::Raised() {
    if (view_ != nullptr) view_->Raised(*this);
}

bool DialogController::Open(win::HWND owner) {
    // A controller has at most one window at a time. Once that is gone it can be opened again,
    // which is why the result of the last run is cleared below.
    if (window_.load() != nullptr) return false;
    ended_ = false;
    result_ = 0;
    window_ = CreateHandledWindow(this, model_.Caption().c_str(), owner);
    return window_.load() != nullptr;
}

void DialogController::Forget() {
    // The handle is taken out before the window is destroyed, so a nested Forget from OnDestroy
    // finds nothing and does not destroy it twice.
    win::HWND window = window_.exchange(nullptr);
    if (window != nullptr) win::DestroyWindow(window);
}

}  // namespace winplat
