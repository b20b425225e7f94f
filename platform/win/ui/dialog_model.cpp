/*
 * Keeps the state of a dialog's controls and trees and reports changes to a single listener.
 * Setters find a control by id through Edit, which also checks its kind, change it in place and
 * then notify, so the listener reads the new state; SetFocus alone stays silent. Tree items live
 * apart from their controls: a control holds only its root handles, while the nodes and the ids of
 * the owning controls sit in two maps keyed by handle, which must gain and lose entries together.
 * There is no locking, so a model belongs to one thread at a time.
 */
#include "platform/win/ui/dialog_model.h"

#include <algorithm>

namespace winplat {

// No later method adds or removes a control, so pointers from Find and Edit stay valid for the
// model's life, even when a listener changes the model in between. order_ keeps the template
// order, which the map sorted by id would lose.
DialogModel::DialogModel(const DialogTemplate& dialogTemplate) : caption_(dialogTemplate.caption) {
    for (const ControlSpec& entry : dialogTemplate.controls) {
        if (controls_.count(entry.id) != 0) continue;  // the first of a duplicated id wins
        Control control;
        control.id = entry.id;
        control.kind = entry.kind;
        // A std::string must not be built from a null pointer, so a control without text gets an
        // empty one.
        control.text = entry.text != nullptr ? entry.text : "";
        controls_[entry.id] = control;
        order_.push_back(entry.id);
    }
}

// Shared path for properties that every kind of control has. The change runs before the listener
// is told, and an unknown id changes and reports nothing.
bool DialogModel::ChangeControl(int32_t id, const std::function<void(Control&)>& change) {
    Control* control = Edit(id, {});
    if (control == nullptr) return false;
    change(*control);
    Changed(id);
    return true;
}

void DialogModel::Changed(int32_t id) {
    if (listener_ != nullptr) listener_->ControlChanged(id);
}

void DialogModel::SetCaption(const std::string& caption) {
    caption_ = caption;
    // Id 0 tells the listener that the dialog itself changed, not one of its controls.
    Changed(0);
}

void DialogModel::MoveTo(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    Changed(0);
}

bool DialogModel::SetFocus(int32_t id) {
    // 0 is accepted without a lookup and means that no control has the focus.
    if (id != 0 && controls_.count(id) == 0) return false;
    focus_ = id;
    return true;
}

const Control* DialogModel::Find(int32_t id) const {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : &found->second;
}

int32_t DialogModel::FirstOfKind(ControlKind kind) const {
    // Walks order_ rather than the map, so "first" means first in the template, not the lowest id.
    for (int32_t id : order_) {
        if (controls_.at(id).kind == kind) return id;
    }
    return 0;
}

// An empty list of kinds accepts any control. With kinds given, a control of another kind is
// treated like an unknown id, which is how the setters come to answer false for both.
Control* DialogModel::Edit(int32_t id, std::initializer_list<ControlKind> kinds) {
    auto found = controls_.find(id);
    if (found == controls_.end()) return nullptr;
    if (kinds.size() != 0 && std::find(kinds.begin(), kinds.end(), found->second.kind) == kinds.end()) return nullptr;
    return &found->second;
}

bool DialogModel::SetText(int32_t id, const std::string& text) {
    Control* control = Edit(id, {});
    if (control == nullptr) return false;
    control->text = text;
    Changed(id);
    // An edit field is reported twice, first as a changed control and then as changed text, so
    // both handlers already see the new text.
    if (control->kind == ControlKind::Edit && listener_ != nullptr) listener_->EditChanged(id);
    return true;
}

bool DialogModel::SetVisible(int32_t id, bool visible) {
    return ChangeControl(id, [&](Control& control) { control.visible = visible; });
}

bool DialogModel::SetEnabled(int32_t id, bool enabled) {
    return ChangeControl(id, [&](Control& control) { control.enabled = enabled; });
}

bool DialogModel::SetCheck(int32_t id, int32_t check) {
    Control* control = Edit(id, {ControlKind::CheckBox, ControlKind::Button});
    if (control == nullptr) return false;
    control->check = check;
    Changed(id);
    return true;
}

bool DialogModel::SetImage(int32_t id, int32_t image) {
    return ChangeControl(id, [&](Control& control) { control.image = image; });
}

bool DialogModel::SetTooltip(int32_t id, const std::string& text) {
    return ChangeControl(id, [&](Control& control) { control.tooltip = text; });
}

bool DialogModel::SetRange(int32_t id, int32_t low, int32_t high) {
    Control* control = Edit(id, {ControlKind::Trackbar, ControlKind::Progress});
    if (control == nullptr) return false;
    // The ends may come in either order, and std::clamp needs low <= high. A call with 50 and 0
    // gives the range 0 to 50, and a position of 80 is then pulled down to 50.
    control->rangeMin = std::min(low, high);
    control->rangeMax = std::max(low, high);
    control->position = std::clamp(control->position, control->rangeMin, control->rangeMax);
    Changed(id);
    return true;
}

bool DialogModel::SetPosition(int32_t id, int32_t position) {
    Control* control = Edit(id, {ControlKind::Trackbar, ControlKind::Progress});
    if (control == nullptr) return false;
    control->position = std::clamp(position, control->rangeMin, control->rangeMax);
    Changed(id);
    return true;
}

bool DialogModel::SetSelection(int32_t id, int32_t low, int32_t high) {
    Control* control = Edit(id, {ControlKind::Trackbar});
    if (control == nullptr) return false;
    control->hasSelection = true;
    // The ends are put in order but not clamped to the trackbar's range, unlike the position.
    control->selectionMin = std::min(low, high);
    control->selectionMax = std::max(low, high);
    Changed(id);
    return true;
}

bool DialogModel::ClearSelection(int32_t id) {
    Control* control = Edit(id, {ControlKind::Trackbar});
    if (control == nullptr) return false;
    control->hasSelection = false;
    control->selectionMin = control->selectionMax = 0;
    Changed(id);
    return true;
}

bool DialogModel::SetStep(int32_t id, int32_t step) {
    Control* control = Edit(id, {ControlKind::Progress});
    if (control == nullptr) return false;
    control->step = step;
    Changed(id);
    return true;
}

bool DialogModel::StepIt(int32_t id) {
    Control* control = Edit(id, {ControlKind::Progress});
    if (control == nullptr) return false;
    // 64 bits keep position plus step from overflowing before the range is applied.
    int64_t next = int64_t{control->position} + control->step;
    // The remainder keeps even a step longer than the range inside it. With range 0 to 100,
    // position 95 and step 10, next is 105 and the bar lands on 0 + 5 % 101 = 5.
    if (next > control->rangeMax) next = control->rangeMin + (next - control->rangeMax) % (int64_t{control->rangeMax} - control->rangeMin + 1);
    // A negative step stops at the low end instead of wrapping round to the high end.
    if (next < control->rangeMin) next = control->rangeMin;
    control->position = static_cast<int32_t>(next);
    Changed(id);
    return true;
}

bool DialogModel::ClearItems(int32_t id) {
    Control* control = Edit(id, {ControlKind::ListBox, ControlKind::ComboBox});
    if (control == nullptr) return false;
    control->items.clear();
    // The old index would point past the emptied list, so the selection goes back to -1, no line.
    control->selection = -1;
    Changed(id);
    return true;
}

int32_t DialogModel::AddItem(int32_t id, const ListItem& item) {
    Control* control = Edit(id, {ControlKind::ListBox, ControlKind::ComboBox});
    if (control == nullptr) return -1;
    control->items.push_back(item);
    Changed(id);
    return static_cast<int32_t>(control->items.size() - 1);
}

bool DialogModel::SetItem(int32_t id, int32_t index, const ListItem& item) {
    Control* control = Edit(id, {ControlKind::ListBox, ControlKind::ComboBox});
    if (control == nullptr || index < 0 || static_cast<size_t>(index) >= control->items.size()) return false;
    control->items[static_cast<size_t>(index)] = item;
    Changed(id);
    return true;
}

bool DialogModel::SetListSelection(int32_t id, int32_t index) {
    Control* control = Edit(id, {ControlKind::ListBox, ControlKind::ComboBox});
    // -1 is valid and clears the selection; other values must name an existing line.
    if (control == nullptr || index < -1 || (index >= 0 && static_cast<size_t>(index) >= control->items.size())) {
        return false;
    }
    control->selection = index;
    Changed(id);
    return true;
}

TreeItem DialogModel::InsertTreeItem(int32_t id, TreeItem parent, const TreeNode& node) {
    Control* control = Edit(id, {ControlKind::TreeView});
    if (control == nullptr) return kTreeRoot;
    // The parent must exist and belong to this same tree, otherwise one tree's items would hang
    // under another control.
    if (parent != kTreeRoot && (treeItems_.count(parent) == 0 || treeOwners_[parent] != id)) return kTreeRoot;
    // Handles count up instead of being reused on removal, so an old handle finds nothing rather
    // than a newer item.
    TreeItem item = nextTreeItem_++;
    TreeNode stored = node;
    // The caller's parent and children are replaced: links come only from the insertions
    // themselves, so they agree with the maps.
    stored.parent = parent;
    stored.children.clear();
    treeItems_[item] = stored;
    treeOwners_[item] = id;
    if (parent == kTreeRoot) {
        control->roots.push_back(item);
    } else {
        treeItems_[parent].children.push_back(item);
    }
    Changed(id);
    return item;
}

void DialogModel::RemoveTreeItem(TreeItem item) {
    auto found = treeItems_.find(item);
    if (found == treeItems_.end()) return;
    // Works on a copy of the child list, since the node that owns the list is erased in this same
    // call. The parent's own list is left alone, so the caller has to drop its reference to the
    // item.
    std::vector<TreeItem> children = found->second.children;
    for (TreeItem child : children) RemoveTreeItem(child);
    treeItems_.erase(item);
    treeOwners_.erase(item);
}

bool DialogModel::DeleteAllTreeItems(int32_t id) {
    Control* control = Edit(id, {ControlKind::TreeView});
    if (control == nullptr) return false;
    std::vector<TreeItem> roots;
    // The control's root list is emptied before the nodes go, so it holds no handles to erased
    // items.
    roots.swap(control->roots);
    for (TreeItem root : roots) RemoveTreeItem(root);
    bool hadSelection = control->treeSelection != kTreeRoot;
    control->treeSelection = kTreeRoot;
    Changed(id);
    // Sent last, and only if an item was selected, so the listener finds an empty tree with no
    // selection.
    if (hadSelection && listener_ != nullptr) listener_->TreeSelectionChanged(id, kTreeRoot);
    return true;
}

const TreeNode* DialogModel::FindTreeItem(TreeItem item) const {
    auto found = treeItems_.find(item);
    return found == treeItems_.end() ? nullptr : &found->second;
}

bool DialogModel::ChangeTreeItem(TreeItem item, const std::function<void(TreeNode&)>& change) {
    auto found = treeItems_.find(item);
    if (found == treeItems_.end()) return false;
    change(found->second);
    // The listener knows controls, not items, so the change is reported under the id of the tree
    // that owns the item.
    Changed(treeOwners_[item]);
    return true;
}

bool DialogModel::SetTreeItemText(TreeItem item, const std::string& text) {
    return ChangeTreeItem(item, [&](TreeNode& node) { node.text = text; });
}

bool DialogModel::SetTreeItemImage(TreeItem item, int32_t image) {
    return ChangeTreeItem(item, [&](TreeNode& node) { node.image = image; });
}

bool DialogModel::SetTreeItemCheck(TreeItem item, int32_t check) {
    return ChangeTreeItem(item, [&](TreeNode& node) { node.check = check; });
}

bool DialogModel::SetTreeItemExpanded(TreeItem item, bool expanded) {
    return ChangeTreeItem(item, [&](TreeNode& node) { node.expanded = expanded; });
}

bool DialogModel::SelectTreeItem(int32_t id, TreeItem item) {
    Control* control = Edit(id, {ControlKind::TreeView});
    if (control == nullptr || (item != kTreeRoot && TreeOf(item) != id)) return false;
    // Selecting the current item again succeeds silently, so a listener that repeats the selection
    // from its handler does not start an endless round of notifications.
    if (control->treeSelection == item) return true;
    control->treeSelection = item;
    Changed(id);
    if (listener_ != nullptr) listener_->TreeSelectionChanged(id, item);
    return true;
}

TreeItem DialogModel::TreeItemAt(int32_t id, const std::vector<int32_t>& path) const {
    const Control* control = Find(id);
    if (control == nullptr || control->kind != ControlKind::TreeView || path.empty()) return kTreeRoot;
    const std::vector<TreeItem>* level = &control->roots;
    TreeItem item = kTreeRoot;
    // Each index picks a child on the current level and then goes one level down: the path {1, 0}
    // is the first child of the second root. An index outside its level ends the walk with
    // kTreeRoot.
    for (int32_t index : path) {
        if (index < 0 || static_cast<size_t>(index) >= level->size()) return kTreeRoot;
        item = (*level)[static_cast<size_t>(index)];
        level = &treeItems_.at(item).children;
    }
    return item;
}

int32_t DialogModel::TreeOf(TreeItem item) const {
    auto found = treeOwners_.find(item);
    return found == treeOwners_.end() ? 0 : found->second;
}

std::string CutCharacters(const std::string& text, size_t characters) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character.
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The cut falls on the first byte of the character after the last one allowed, so no
        // sequence is split. For "aéb" and 2 characters, b starts at byte 3 when count is 2, and
        // the first 3 bytes are returned.
        if (starts && count++ == characters) return text.substr(0, i);
    }
    return text;
}

}  // namespace winplat
