// The "Analyze Audio Hardware ..." progress shown while endpoint formats are probed: a name
// field, a text field and a bar from 0 to 100 in steps of 5, mirrored into the progress
// window's controls when one is shown.
#ifndef FERROLIN_PROBE_PROGRESS_H
#define FERROLIN_PROBE_PROGRESS_H

#include <string>
#include <vector>

#include "platform/win/ui/dialog_model.h"

namespace ferrolin {

class ProbeProgress {
public:
    ProbeProgress();

    // Shows the progress in the window's controls from now on (null: no longer).
    void ShowIn(winplat::DialogModel* window);

    void SetName(const std::string& text);
    void SetText(const std::string& text);
    // Advances by 5, first going back to 0 when the step would pass 100.
    void Step();

    const std::string& name() const { return name_; }
    const std::string& text() const { return text_; }
    int position() const { return position_; }
    // Every text shown, in order.
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::string name_;
    std::string text_;
    int position_ = 0;
    std::vector<std::string> texts_;
    winplat::DialogModel* window_ = nullptr;
};

}  // namespace ferrolin

#endif
