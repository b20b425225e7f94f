// A view that plays a script, one action a line:
//   click ID | slider ID POS | select ID INDEX | mark ID INDEX | edit ID TEXT |
//   tree PATH | treecheck PATH | treeicon PATH | dump | close
// PATH is child indices from the roots of the dialog's first tree, as 0/2/1. A dump writes
// the model as one JSON line. Lines that are empty or start with '#' are skipped; a line that
// cannot be used (unknown control, hidden or disabled control, bad number) is reported on the
// debug sink and skipped. Messages are dispatched after every line.
#ifndef PLATFORM_WIN_UI_SCRIPTED_VIEW_H
#define PLATFORM_WIN_UI_SCRIPTED_VIEW_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win/ui/dialog_controller.h"

namespace winplat {

class ScriptedView : public DialogView {
public:
    ScriptedView(std::string script, std::ostream& dumps) : script_(std::move(script)), dumps_(dumps) {}
    void RunModal(DialogController& dialog) override;

    // Plays one line; false when it was reported and skipped.
    bool PlayLine(DialogController& dialog, const std::string& line, size_t lineNumber);

private:
    std::string script_;
    std::ostream& dumps_;
};

// "0/2/1" as indices; nothing for an empty or malformed path.
std::optional<std::vector<int32_t>> ParseTreePath(const std::string& text);

}  // namespace winplat

#endif
