// A dialog as a controller that owns its model and reacts to the user's actions, which a view
// reports (a recording view in tests, a scripted view in tools). A control set is not needed:
// the User* calls apply what the control itself would do (a check box flips its check, a
// trackbar moves, a list selects) and then call the matching On* handler, like the
// notifications a dialog procedure gets.
#ifndef PLATFORM_WIN_UI_DIALOG_CONTROLLER_H
#define PLATFORM_WIN_UI_DIALOG_CONTROLLER_H

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/win/ui/dialog_model.h"
#include "platform/win/ui/messages.h"
#include "platform/win/ui/window_handler.h"

namespace winplat {

class DialogController;

struct ControlColours {
    uint32_t text;
    uint32_t background;
};

// Trackbar notification codes passed to OnHScroll.
constexpr int32_t TB_THUMBPOSITION = 4;
constexpr int32_t TB_ENDTRACK = 8;

// Info tips are cut to fit a 260-character buffer.
constexpr size_t kInfoTipCharacters = 259;

class DialogView {
public:
    virtual ~DialogView() = default;
    // On the dialog's thread, once the dialog is initialised; returns when the user is done
    // (the dialog is closed afterwards if it has not ended).
    virtual void RunModal(DialogController& dialog) = 0;
    // A control (0: the dialog itself) changed; on the dialog's thread.
    virtual void Changed(DialogController&, int32_t) {}
    // The dialog was brought to the foreground; on the calling thread.
    virtual void Raised(DialogController&) {}
    virtual void Ended(DialogController&, intptr_t) {}
};

// Runs the action on the thread of a dialog's window while the window exists; false when it
// is gone.
bool PerformOnWindow(win::HWND window, const std::function<void()>& action);

class DialogController : private ModelListener, private WindowHandler {
public:
    explicit DialogController(DialogTemplate dialogTemplate);
    ~DialogController() override;
    DialogController(const DialogController&) = delete;
    DialogController& operator=(const DialogController&) = delete;

    DialogModel& Model() { return model_; }
    const DialogModel& Model() const { return model_; }
    // Null while the dialog is not open.
    win::HWND Window() const { return window_.load(); }

    void EndDialog(intptr_t result);
    bool Ended() const { return ended_; }
    intptr_t Result() const { return result_; }

    // Attach a view to a dialog that is not run modally (tests); null detaches.
    void AttachView(DialogView* view) { view_ = view; }
    DialogView* View() const { return view_; }

    // The user's actions. False (and nothing happens) when the dialog has ended or the control
    // is unknown, of another kind, hidden or disabled.
    bool UserClick(int32_t id);
    // focus: the trackbar takes the focus before it moves.
    bool UserSlider(int32_t id, int32_t position, bool focus);
    bool UserSelect(int32_t id, int32_t index);
    // A list line chosen with the mouse over its mark column.
    bool UserMark(int32_t id, int32_t index);
    bool UserEdit(int32_t id, const std::string& text);
    bool UserTreeSelect(int32_t id, TreeItem item);
    // A click on the item's check box flips its state image (1 <-> 2) first.
    bool UserTreeCheck(int32_t id, TreeItem item);
    // A click on the item's icon selects the item first.
    bool UserTreeIcon(int32_t id, TreeItem item);
    bool UserMove(int32_t x, int32_t y);
    // WM_CLOSE.
    void UserClose();

    // What the view asks for when it shows a tip or paints.
    std::string InfoTip(int32_t id, TreeItem item);
    std::optional<ControlColours> Colours(int32_t id);

    // The model, with colours, as JSON: caption, visible, disabled, labels, images, tooltips,
    // checks, sliders, progress, lists, tree, colours, focus.
    Json::Value Dump();

    // Runs the action on the dialog's thread (directly when not open or already there); false
    // when the dialog's window is gone.
    bool Perform(const std::function<void()>& action);

    // Before the dialog opens: the trace and debug lines name it by this.
    void SetTemplateId(uint32_t id) { templateId_ = id; }
    uint32_t TemplateId() const { return templateId_; }

protected:
    virtual bool OnInitDialog(win::LPARAM) { return true; }
    // Buttons and check boxes (BN_CLICKED); IDOK and IDCANCEL end the dialog by default.
    virtual void OnCommand(int32_t id);
    virtual void OnHScroll(int32_t, int32_t, int32_t) {}
    virtual void OnListSelect(int32_t, int32_t, bool) {}
    virtual void OnEditChange(int32_t) {}
    virtual void OnTreeSelect(int32_t, TreeItem) {}
    virtual void OnTreeCheckClick(int32_t, TreeItem) {}
    virtual void OnTreeIconClick(int32_t, TreeItem) {}
    virtual std::string OnTreeInfoTip(int32_t, TreeItem) { return {}; }
    // id 0: the dialog itself.
    virtual std::optional<ControlColours> OnControlColours(int32_t) { return std::nullopt; }
    virtual void OnMove(int32_t, int32_t) {}
    virtual void OnClose();
    virtual void OnDestroy() {}
    // Any other message sent or posted to the dialog's window (WM_TIMER, WM_USER + n, ...).
    virtual win::LRESULT OnMessage(win::UINT, win::WPARAM, win::LPARAM) { return 0; }

private:
    friend intptr_t OpenModal(DialogController&, win::HWND, win::LPARAM);
    friend win::HWND OpenModeless(DialogController&, win::HWND, win::LPARAM);

    void ControlChanged(int32_t id) override;
    void TreeSelectionChanged(int32_t id, TreeItem item) override;
    void EditChanged(int32_t id) override;
    win::LRESULT HandleMessage(win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) override;
    void Raised() override;
    const Control* Usable(int32_t id, std::initializer_list<ControlKind> kinds) const;
    bool Open(win::HWND owner);
    void Forget();

    DialogModel model_;
    DialogView* view_ = nullptr;
    std::atomic<win::HWND> window_{nullptr};
    bool ended_ = false;
    intptr_t result_ = 0;
    int32_t editDepth_ = 0;
    uint32_t templateId_ = 0;
};

}  // namespace winplat

#endif
