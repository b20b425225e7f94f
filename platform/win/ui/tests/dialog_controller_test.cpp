/*
 * Tests the dialog controller and its model without a modal loop. Each dialog is created modeless
 * on the test's own thread, with a recording view attached where user actions or change reports
 * are needed. Actions enter through the view, changes by the program through the model, and both
 * are judged by the dialog's log and the model's state. Windows are destroyed at the end of each
 * case, since no modal run does it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/test_support/sim_root.h"
#include "platform/win/ui/dialog_box.h"
#include "platform/win/ui/recording_view.h"
#include "platform/win/ui/tests/test_dialog.h"

namespace {

using namespace uitest;
using winplat::RecordingView;
using Log = std::vector<std::string>;

// One user action with its expected outcome: whether the view accepts it, which notifications
// follow in which order, and a condition on the model afterwards.
struct ActionCase {
    const char* name;
    std::function<bool(RecordingView&)> act;
    bool accepted;
    Log log;
    std::function<bool(const winplat::DialogModel&)> holds;
};

// Refused actions, such as those on hidden or disabled controls or past the end of a list, must
// leave the log empty. Accepted ones must leave the control changed: a slider sent to 99 stops at
// its maximum of 40, and both of its notifications already carry 40. The tree icon gives two
// entries because it selects the item before it reports the click.
TEST(DialogController, UserActionsApplyTheControlThenNotify) {
    // Builds a condition on the focused control. Zero stands for no focus, which is what a slider
    // moved without the focus must leave behind.
    auto focusIs = [](int32_t id) { return [id](const winplat::DialogModel& m) { return m.Focus() == id; }; };
    // For cases where the result and the log say enough.
    auto any = [](const winplat::DialogModel&) { return true; };
    const ActionCase cases[] = {
        {"check box flips", [](RecordingView& v) { return v.onClick(kCheck); }, true, {"command 10"},
         [](const winplat::DialogModel& m) { return m.Find(kCheck)->check == 1; }},
        {"owner-drawn button", [](RecordingView& v) { return v.onClick(kButton); }, true, {"command 11"}, any},
        {"hidden control", [](RecordingView& v) { return v.onClick(kHidden); }, false, {}, any},
        {"disabled control", [](RecordingView& v) { return v.onClick(kDisabled); }, false, {}, any},
        {"label", [](RecordingView& v) { return v.onClick(kLabel); }, false, {}, any},
        {"slider takes the focus, then moves", [](RecordingView& v) { return v.onSlider(kSlider, 24, true); }, true,
         {"hscroll 20 4 24", "hscroll 20 8 24"}, focusIs(kSlider)},
        {"slider moved without the focus", [](RecordingView& v) { return v.onSlider(kSlider, 3, false); }, true,
         {"hscroll 20 4 3", "hscroll 20 8 3"}, focusIs(0)},
        {"slider kept in its range", [](RecordingView& v) { return v.onSlider(kSlider, 99); }, true,
         {"hscroll 20 4 40", "hscroll 20 8 40"},
         [](const winplat::DialogModel& m) { return m.Find(kSlider)->position == 40; }},
        {"list select", [](RecordingView& v) { return v.onSelect(kList, 1); }, true, {"select 30 1 0"},
         [](const winplat::DialogModel& m) { return m.Find(kList)->selection == 1; }},
        {"list index past the end", [](RecordingView& v) { return v.onSelect(kList, 2); }, false, {}, any},
        {"mark column", [](RecordingView& v) { return v.onMark(kList, 0); }, true, {"select 30 0 1"}, any},
        {"combo has no mark column", [](RecordingView& v) { return v.onMark(kCombo, 0); }, false, {}, any},
        {"edit", [](RecordingView& v) { return v.onEdit(kEdit, "50"); }, true, {"edit 40 50"}, focusIs(kEdit)},
        {"tree label", [](RecordingView& v) { return v.onTreeSelect({0, 1}); }, true, {"treeselect A1"},
         focusIs(kTree)},
        {"tree check box flips its image", [](RecordingView& v) { return v.onTreeCheck({1}); }, true,
         {"treecheck B 2"}, any},
        {"tree icon selects, then clicks", [](RecordingView& v) { return v.onTreeIcon({0}); }, true,
         {"treeselect A", "treeicon A"}, any},
        {"tree path past the items", [](RecordingView& v) { return v.onTreeSelect({0, 2}); }, false, {}, any},
        {"close", [](RecordingView& v) { return v.onClose(); }, true, {"close"}, any},
    };
    for (const ActionCase& c : cases) {
        TestDialog dialog;
        ASSERT_NE(win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0), nullptr);
        // Attached after the window is created, so the view hears only what the action causes.
        RecordingView view(dialog);
        EXPECT_EQ(c.act(view), c.accepted) << c.name;
        EXPECT_EQ(dialog.log, c.log) << c.name;
        EXPECT_TRUE(c.holds(dialog.Model())) << c.name;
        win::DestroyWindow(dialog.Window());
    }
}

TEST(DialogController, EndedDialogTakesNoInput) {
    TestDialog dialog;
    // Here the view is attached before the window exists, which the controller also allows.
    RecordingView view(dialog);
    ASSERT_NE(win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 3), nullptr);
    EXPECT_EQ(dialog.initParameter, 3);
    ASSERT_TRUE(view.onClose());
    EXPECT_EQ(view.ended(), kClosed);
    // The window is still there, as it is destroyed only below; the click is refused because the
    // dialog has ended.
    EXPECT_FALSE(view.onClick(kCheck));
    EXPECT_EQ(dialog.log, Log{"close"});
    win::DestroyWindow(dialog.Window());
}

// Changes made by the program fall into two groups. Setting the edit text and moving the tree
// selection notify the dialog as a user's action would; setting the slider or the check box does
// not. The view is told of all four, so it can redraw without depending on the dialog's
// notifications.
TEST(DialogController, ChangesMadeByTheDialogReportLikeTheirControls) {
    TestDialog dialog;
    RecordingView view(dialog);
    win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
    auto& model = dialog.Model();
    model.SetText(kEdit, "10");
    model.SelectTreeItem(kTree, model.TreeItemAt(kTree, {1}));
    model.SetPosition(kSlider, 7);  // a trackbar does not report its own moves
    model.SetCheck(kCheck, 1);
    // Item B is selected at this point, so emptying the tree also takes the selection away and
    // logs "treeselect none".
    model.DeleteAllTreeItems(kTree);
    EXPECT_EQ(dialog.log, (Log{"edit 40 10", "treeselect B", "treeselect none"}));
    std::vector<int32_t> changes = view.changes();
    for (int32_t id : {kEdit, kTree, kSlider, kCheck}) {
        EXPECT_NE(std::find(changes.begin(), changes.end(), id), changes.end()) << id;
    }
    win::DestroyWindow(dialog.Window());
}

// With echo on, the handler changes the field it is being told about, so each notification causes
// another. The chain must be broken after eight and reported on the debug sink; otherwise SetText
// would recurse without end.
TEST(DialogController, EditHandlerThatKeepsChangingItsFieldStops) {
    winplattest::SimRoot root;
    std::string sink = root.path() + "/debug.txt";
    setenv("NOTARIX_DEBUG", sink.c_str(), 1);
    TestDialog dialog;
    dialog.echo = true;
    win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
    dialog.Model().SetText(kEdit, "a");
    // The sink is needed only while SetText runs; unsetting it here keeps later tests from writing
    // to this folder.
    unsetenv("NOTARIX_DEBUG");
    EXPECT_EQ(dialog.log.size(), 8u);
    EXPECT_NE(winplattest::ReadWholeFile(sink).find("edit field 40"), std::string::npos);
    win::DestroyWindow(dialog.Window());
}

// The limit counts characters, not bytes. The 8-byte tip passes whole with its line break, 300
// letters are cut to 259 bytes, and 300 Hangul syllables are cut to 259 of three bytes each, 777
// in all. A cut at byte 259 would fall inside a syllable, as 259 is not a multiple of 3.
TEST(DialogController, InfoTipsAreCutAtACharacterBoundary) {
    std::string hangul;
    // One syllable is three bytes in UTF-8, so the string is 900 bytes long.
    for (int i = 0; i < 300; ++i) hangul += "\xEA\xB0\x80";
    struct TipCase {
        std::string tip;
        size_t bytes;
    };
    const TipCase cases[] = {{"DEVICE\r\n", 8}, {std::string(300, 'a'), 259}, {hangul, 259 * 3}};
    for (const TipCase& c : cases) {
        TestDialog dialog;
        RecordingView view(dialog);
        win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
        dialog.tip = c.tip;
        EXPECT_EQ(view.infoTip({0}).size(), c.bytes);
        win::DestroyWindow(dialog.Window());
    }
}

// Sets a few values first so that the dump has a slider selection, a tooltip and a selected tree
// item to show. Control ids appear as numbers in the visible and disabled arrays but as string
// keys in the objects, hence "60" and "20" below.
TEST(DialogController, DumpShowsTheModel) {
    TestDialog dialog;
    RecordingView view(dialog);
    win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
    dialog.Model().SetSelection(kSlider, 23, 25);
    dialog.Model().SetTooltip(kButton, "Restore Default Settings");
    view.onTreeSelect({0, 0});
    Json::Value model = view.dump();
    EXPECT_EQ(model["caption"].asString(), "Test Panel");
    std::vector<int32_t> visible;
    for (const Json::Value& id : model["visible"]) visible.push_back(id.asInt());
    EXPECT_EQ(std::count(visible.begin(), visible.end(), kHidden), 0);
    EXPECT_EQ(std::count(visible.begin(), visible.end(), kLabel), 1);
    EXPECT_EQ(model["disabled"][0].asInt(), kDisabled);
    EXPECT_EQ(model["labels"]["60"].asString(), "Label");
    EXPECT_EQ(model["tooltips"]["11"].asString(), "Restore Default Settings");
    EXPECT_EQ(model["sliders"]["20"]["max"].asInt(), 40);
    EXPECT_EQ(model["sliders"]["20"]["selection"][1].asInt(), 25);
    EXPECT_EQ(model["checks"]["10"].asInt(), 0);
    EXPECT_EQ(model["lists"]["31"]["items"][2].asString(), "96000");
    EXPECT_EQ(model["tree"][0]["children"][0]["text"].asString(), "A0");
    // Path 0/0 was selected through the view above, and the dump marks it on the item itself.
    EXPECT_TRUE(model["tree"][0]["children"][0]["selected"].asBool());
    EXPECT_EQ(model["tree"][1]["check"].asInt(), 1);
    EXPECT_EQ(model["colours"]["0"]["background"].asString(), "51403C");
    EXPECT_EQ(model["colours"]["60"]["background"].asString(), "362B27");
    // isMember only looks; indexing a non-const Json::Value with a missing key would add it as
    // null.
    EXPECT_FALSE(model["colours"].isMember("10"));
    win::DestroyWindow(dialog.Window());
}

// A progress bar on the range 0 to 100: where it stands, how far it steps, and where one StepIt
// must leave it.
struct StepCase {
    int32_t position;
    int32_t step;
    int32_t expected;
};

// Creation must fail until InitCommonControls has been called, so the early dialog has to come
// first. The steps then cover the range's edges: 95 plus 5 lands exactly on 100 and stays there,
// 100 plus 5 starts over and gives 5, and 3 minus 5 stops at 0.
TEST(DialogController, ProgressBarNeedsCommonControlsAndStepsWithin) {
    TestDialog early(true);
    EXPECT_EQ(win::CreateDialogParamA(nullptr, nullptr, nullptr, &early, 0), nullptr);
    win::InitCommonControls();
    const StepCase cases[] = {{0, 5, 5}, {95, 5, 100}, {100, 5, 5}, {3, -5, 0}};
    for (const StepCase& c : cases) {
        TestDialog dialog(true);
        win::HWND window = win::CreateDialogParamA(nullptr, nullptr, nullptr, &dialog, 0);
        ASSERT_NE(window, nullptr);
        auto& model = dialog.Model();
        model.SetRange(kProgress, 0, 100);
        model.SetPosition(kProgress, c.position);
        model.SetStep(kProgress, c.step);
        model.StepIt(kProgress);
        EXPECT_EQ(model.Find(kProgress)->position, c.expected) << c.position << " " << c.step;
        EXPECT_TRUE(win::DestroyWindow(window));
        // Destroying the window must also clear the handle in the controller, or the dialog would
        // go on naming a dead window.
        EXPECT_EQ(dialog.Window(), nullptr);
    }
}

}  // namespace
