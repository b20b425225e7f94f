/*
 * Drives a modal dialog from text. RunModal feeds the script to PlayLine one line at a time and
 * dispatches the thread's messages in between; PlayLine trims the line, splits off the command and
 * turns it into one user action on the controller. Arguments are checked before the controller is
 * called, and a refusal at either stage becomes a debug line and a false result, which does not
 * stop the script.
 */
#include "platform/win/ui/scripted_view.h"

#include <json/writer.h>

#include <charconv>
#include <sstream>

#include "platform/win/debug_output.h"

namespace winplat {
namespace {

constexpr size_t kLineLimit = 4096;
constexpr size_t kPathDepthLimit = 64;

// The whole text must be a number that fits: from_chars skips no blanks and takes no plus sign,
// and a rest such as the x in "12x" or an overflow such as 99999999999 gives nothing.
std::optional<int32_t> ParseNumber(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

// The next blank-separated word from position, which moves past it and one blank.
std::string NextWord(const std::string& line, size_t& position) {
    size_t end = line.find(' ', position);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(position, end - position);
    // Never passes the end of the line, so a later substr from here is valid and gives an empty
    // string. Two blanks in a row yield an empty word.
    position = end < line.size() ? end + 1 : end;
    return word;
}

}  // namespace

std::optional<std::vector<int32_t>> ParseTreePath(const std::string& text) {
    std::vector<int32_t> path;
    size_t start = 0;
    // The test is <= so that the empty piece after a trailing slash is still parsed and refused,
    // as is an empty text. "0/2" gives pieces at 0 and 2, then start becomes 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::optional<int32_t> index = ParseNumber(text.substr(start, end - start));
        if (!index || *index < 0 || path.size() == kPathDepthLimit) return std::nullopt;
        path.push_back(*index);
        start = end + 1;
    }
    return path;
}

bool ScriptedView::PlayLine(DialogController& dialog, const std::string& rawLine, size_t lineNumber) {
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return true;
    line.erase(0, first);
    // Returns false so that a failing check can report and leave in one statement.
    auto report = [&](const std::string& why) {
        ReportDebugLine("ui script line " + std::to_string(lineNumber) + ": " + why + ": " +
                        CutCharacters(line, 200));
        return false;
    };
    if (line.size() > kLineLimit) return report("line too long");

    size_t position = 0;
    std::string command = NextWord(line, position);
    DialogModel& model = dialog.Model();
    if (command == "dump") {
        Json::StreamWriterBuilder builder;
        // Without indentation the writer puts the whole model on one line, which keeps a dump to
        // one line of output.
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        dumps_ << Json::writeString(builder, dialog.Dump()) << "\n";
        dumps_.flush();
        return true;
    }
    if (command == "close") {
        dialog.UserClose();
        return true;
    }
    if (command == "tree" || command == "treecheck" || command == "treeicon") {
        std::optional<std::vector<int32_t>> path = ParseTreePath(NextWord(line, position));
        if (!path) return report("bad tree path");
        int32_t tree = model.FirstOfKind(ControlKind::TreeView);
        if (tree == 0) return report("the dialog has no tree");
        TreeItem item = model.TreeItemAt(tree, *path);
        // The root is not an item a user can act on; here it means that the path led nowhere.
        if (item == kTreeRoot) return report("no such tree item");
        bool done = command == "tree"        ? dialog.UserTreeSelect(tree, item)
                    : command == "treecheck" ? dialog.UserTreeCheck(tree, item)
                                             : dialog.UserTreeIcon(tree, item);
        return done || report("the tree takes no input");
    }
    // Checked before the id is parsed, so "jump 10" is reported as an unknown command and not as a
    // bad control.
    if (command != "click" && command != "slider" && command != "select" && command != "mark" && command != "edit") {
        return report("unknown command");
    }
    std::optional<int32_t> id = ParseNumber(NextWord(line, position));
    if (!id) return report("bad control id");
    if (model.Find(*id) == nullptr) return report("unknown control " + std::to_string(*id));
    if (command == "edit") {
        // The text is the rest of the line with its inner blanks: in "edit 40 hello world" it
        // starts at position 8. Trailing blanks were trimmed above, and "edit 40" sets an empty
        // text.
        return dialog.UserEdit(*id, line.substr(position)) || report("the control takes no text");
    }
    if (command == "click") return dialog.UserClick(*id) || report("the control cannot be clicked");
    std::optional<int32_t> value = ParseNumber(NextWord(line, position));
    if (!value) return report("bad number");
    bool done = command == "slider"   ? dialog.UserSlider(*id, *value, true)
                : command == "select" ? dialog.UserSelect(*id, *value)
                                      : dialog.UserMark(*id, *value);
    return done || report("the control takes no such input");
}

void ScriptedView::RunModal(DialogController& dialog) {
    std::istringstream lines(script_);
    std::string line;
    size_t lineNumber = 0;
    // Ended is tested before the next line is read, so lines after a close are not played. The
    // script may also run out with the dialog still open; this method does not close it.
    while (!dialog.Ended() && std::getline(lines, line)) {
        // The count covers blank lines and notes too, so reported numbers match the script file.
        PlayLine(dialog, line, ++lineNumber);
        if (!PumpThreadMessages(false)) break;
    }
}

}  // namespace winplat
