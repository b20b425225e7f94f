/*
 * Supplies the dialog that UI tests drive: a template with fixed controls, and handlers that turn
 * events into short text lines. OnInitDialog fills the model with known items, ranges and tree
 * nodes, so tests can predict what a later event will name. Handlers for user actions append to
 * log in call order, while the tip and colour handlers only return values.
 */
#include "platform/win/ui/tests/test_dialog.h"

namespace uitest {

using winplat::ControlKind;

winplat::DialogTemplate TestTemplate(bool withProgress) {
    winplat::DialogTemplate dialogTemplate;
    dialogTemplate.caption = "Test Panel";
    dialogTemplate.width = 200;
    dialogTemplate.height = 100;
    dialogTemplate.controls = {
        {kCheck, ControlKind::CheckBox, "", 0, 0, 10, 10},
        {kButton, ControlKind::OwnerDrawButton, "Restore", 0, 10, 30, 10},
        {kHidden, ControlKind::Button, "", 0, 20, 10, 10},
        {kDisabled, ControlKind::Button, "", 0, 30, 10, 10},
        {kSlider, ControlKind::Trackbar, "", 0, 40, 80, 13},
        {kList, ControlKind::ListBox, "", 0, 50, 80, 40},
        {kCombo, ControlKind::ComboBox, "", 0, 90, 80, 40},
        {kEdit, ControlKind::Edit, "", 90, 0, 30, 10},
        {kTree, ControlKind::TreeView, "", 90, 10, 100, 80},
        {kLabel, ControlKind::Static, "Label", 90, 90, 50, 10},
    };
    // Appended last, so the other controls keep their places in the list with or without it.
    if (withProgress) dialogTemplate.controls.push_back({kProgress, ControlKind::Progress, "", 0, 0, 100, 10});
    return dialogTemplate;
}

bool TestDialog::OnInitDialog(win::LPARAM parameter) {
    initParameter = parameter;
    auto& model = Model();
    model.SetVisible(kHidden, false);
    model.SetEnabled(kDisabled, false);
    model.SetRange(kSlider, 0, 40);
    for (const char* text : {"one", "two"}) model.AddItem(kList, {text, 131, 0});
    for (const char* text : {"44100", "48000", "96000"}) model.AddItem(kCombo, {text, -1, 0});
    // One node is reused for each insert and only its text changes, so all four items start with
    // check 1. The result is A with children A0 and A1, followed by B at the root.
    winplat::TreeNode node;
    node.check = 1;
    node.text = "A";
    winplat::TreeItem a = model.InsertTreeItem(kTree, winplat::kTreeRoot, node);
    node.text = "A0";
    model.InsertTreeItem(kTree, a, node);
    node.text = "A1";
    model.InsertTreeItem(kTree, a, node);
    node.text = "B";
    model.InsertTreeItem(kTree, winplat::kTreeRoot, node);
    return true;
}

// An item the model can't find is logged as "none" instead of dereferencing null.
std::string TestDialog::TextOf(winplat::TreeItem item) const {
    const winplat::TreeNode* node = Model().FindTreeItem(item);
    return node != nullptr ? node->text : "none";
}

void TestDialog::OnCommand(int32_t id) { log.push_back("command " + std::to_string(id)); }

void TestDialog::OnHScroll(int32_t id, int32_t code, int32_t position) {
    log.push_back("hscroll " + std::to_string(id) + " " + std::to_string(code) + " " + std::to_string(position));
}

// The second item of kList, chosen off the mark, logs as "select 30 1 0".
void TestDialog::OnListSelect(int32_t id, int32_t index, bool onMark) {
    log.push_back("select " + std::to_string(id) + " " + std::to_string(index) + " " + (onMark ? "1" : "0"));
}

void TestDialog::OnEditChange(int32_t id) {
    // A copy, so the log line and the echo both use the text from before SetText. With echo on,
    // "a" is logged as "edit 40 a" and the control then holds "a!".
    std::string text = Model().Find(id)->text;
    log.push_back("edit " + std::to_string(id) + " " + text);
    if (echo) Model().SetText(id, text + "!");
}

void TestDialog::OnTreeSelect(int32_t, winplat::TreeItem item) { log.push_back("treeselect " + TextOf(item)); }

void TestDialog::OnTreeCheckClick(int32_t, winplat::TreeItem item) {
    // The check state is read from the model at the time of the call, not taken from the event.
    log.push_back("treecheck " + TextOf(item) + " " + std::to_string(Model().FindTreeItem(item)->check));
}

void TestDialog::OnTreeIconClick(int32_t, winplat::TreeItem item) { log.push_back("treeicon " + TextOf(item)); }

std::string TestDialog::OnTreeInfoTip(int32_t, winplat::TreeItem) { return tip; }

std::optional<winplat::ControlColours> TestDialog::OnControlColours(int32_t id) {
    // No control in TestTemplate has id 0. Ids other than this and kLabel return nullopt, which
    // gives no colours of their own.
    if (id == 0) return winplat::ControlColours{0xFFFFFF, 0x51403C};
    if (id == kLabel) return winplat::ControlColours{0xFFFFFF, 0x362B27};
    return std::nullopt;
}

void TestDialog::OnClose() {
    // Logged before EndDialog, so "close" precedes anything that ending the dialog may log.
    log.push_back("close");
    EndDialog(kClosed);
}

win::LRESULT TestDialog::OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM) {
    log.push_back("message " + std::to_string(message) + " " + std::to_string(wParam));
    // Runs after the log entry, so lines added by the callback follow the message that caused
    // them. The test is needed because calling an empty std::function throws.
    if (onMessage) onMessage(message);
    return 0;
}

}  // namespace uitest
