// What a dialog shows, without a control set: its controls by id with their texts, images,
// checks, slider and progress ranges, list items, tree items, visible and enabled states and
// tooltips. Texts are UTF-8. Every change is told to the listener (the dialog's controller).
#ifndef PLATFORM_WIN_UI_DIALOG_MODEL_H
#define PLATFORM_WIN_UI_DIALOG_MODEL_H

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace winplat {

enum class ControlKind { Static, Bitmap, Button, OwnerDrawButton, CheckBox, Edit, ComboBox, ListBox, Trackbar, TreeView, Progress };

// One control of a dialog template; position and size in dialog units.
struct ControlSpec {
    int32_t id;
    ControlKind kind;
    const char* text;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

struct DialogTemplate {
    std::string caption;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<ControlSpec> controls;
};

// Tree items are handles; 0 is the root (as a parent) and "no item".
using TreeItem = uint32_t;
constexpr TreeItem kTreeRoot = 0;

struct TreeNode {
    TreeItem parent = kTreeRoot;
    std::string text;
    int32_t image = 0;
    int32_t check = 0;  // state image: 0 none, 1 unchecked, 2 checked
    bool expanded = false;
    bool button = false;  // shows an expand button even without children
    intptr_t param = 0;
    std::vector<TreeItem> children;
};

struct ListItem {
    std::string text;
    int32_t image = -1;
    intptr_t data = 0;
};

struct Control {
    int32_t id = 0;
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool visible = true;
    bool enabled = true;
    int32_t check = 0;
    int32_t image = 0;
    std::string tooltip;
    // Trackbar and progress bar.
    int32_t rangeMin = 0;
    int32_t rangeMax = 100;
    int32_t position = 0;
    int32_t step = 10;
    bool hasSelection = false;
    int32_t selectionMin = 0;
    int32_t selectionMax = 0;
    // List box and combo box.
    std::vector<ListItem> items;
    int32_t selection = -1;
    // Tree view.
    std::vector<TreeItem> roots;
    TreeItem treeSelection = kTreeRoot;
};

class ModelListener {
public:
    virtual ~ModelListener() = default;
    virtual void ControlChanged(int32_t id) = 0;
    // The tree's selection moved (also when the controller moved it, as a tree view reports).
    virtual void TreeSelectionChanged(int32_t id, TreeItem item) = 0;
    // An edit field's text changed (also when the controller set it, as an edit field reports).
    virtual void EditChanged(int32_t id) = 0;
};

class DialogModel {
public:
    explicit DialogModel(const DialogTemplate& dialogTemplate);

    void SetListener(ModelListener* listener) { listener_ = listener; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    int32_t X() const { return x_; }
    int32_t Y() const { return y_; }
    void MoveTo(int32_t x, int32_t y);
    int32_t Focus() const { return focus_; }
    bool SetFocus(int32_t id);

    // Controls in template order.
    const std::vector<int32_t>& Ids() const { return order_; }
    const Control* Find(int32_t id) const;
    // The first control of that kind (0 when none).
    int32_t FirstOfKind(ControlKind kind) const;

    // Setters answer false for an unknown id or a control of another kind.
    bool SetText(int32_t id, const std::string& text);
    bool SetVisible(int32_t id, bool visible);
    bool SetEnabled(int32_t id, bool enabled);
    bool SetCheck(int32_t id, int32_t check);
    bool SetImage(int32_t id, int32_t image);
    bool SetTooltip(int32_t id, const std::string& text);

    // Trackbars and progress bars; positions are kept inside the range.
    bool SetRange(int32_t id, int32_t low, int32_t high);
    bool SetPosition(int32_t id, int32_t position);
    bool SetSelection(int32_t id, int32_t low, int32_t high);
    bool ClearSelection(int32_t id);
    bool SetStep(int32_t id, int32_t step);
    // Advances a progress bar by its step, starting over at the low end past the high end.
    bool StepIt(int32_t id);

    bool ClearItems(int32_t id);
    // The new item's index, or -1.
    int32_t AddItem(int32_t id, const ListItem& item);
    bool SetItem(int32_t id, int32_t index, const ListItem& item);
    bool SetListSelection(int32_t id, int32_t index);

    // 0 when the control is not a tree or the parent is unknown.
    TreeItem InsertTreeItem(int32_t id, TreeItem parent, const TreeNode& node);
    bool DeleteAllTreeItems(int32_t id);
    const TreeNode* FindTreeItem(TreeItem item) const;
    bool SetTreeItemText(TreeItem item, const std::string& text);
    bool SetTreeItemImage(TreeItem item, int32_t image);
    bool SetTreeItemCheck(TreeItem item, int32_t check);
    bool SetTreeItemExpanded(TreeItem item, bool expanded);
    bool SelectTreeItem(int32_t id, TreeItem item);
    // The item reached by child indices from the roots (0 when none).
    TreeItem TreeItemAt(int32_t id, const std::vector<int32_t>& path) const;
    // The tree control an item belongs to (0 when none).
    int32_t TreeOf(TreeItem item) const;

private:
    Control* Edit(int32_t id, std::initializer_list<ControlKind> kinds);
    bool ChangeControl(int32_t id, const std::function<void(Control&)>& change);
    bool ChangeTreeItem(TreeItem item, const std::function<void(TreeNode&)>& change);
    void Changed(int32_t id);
    void RemoveTreeItem(TreeItem item);

    std::string caption_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t focus_ = 0;
    std::vector<int32_t> order_;
    std::map<int32_t, Control> controls_;
    std::map<TreeItem, TreeNode> treeItems_;
    std::map<TreeItem, int32_t> treeOwners_;
    TreeItem nextTreeItem_ = 1;
    ModelListener* listener_ = nullptr;
};

// Cuts UTF-8 text to at most that many characters, at a character boundary.
std::string CutCharacters(const std::string& text, size_t characters);

}  // namespace winplat

#endif
