// The driver's dialog resources: the progress window (129) and the configuration dialog (130),
// stored as text templates in the module's resource table, and the ids of their controls and
// bitmaps.
#ifndef FERROLIN_DIALOG_RESOURCES_H
#define FERROLIN_DIALOG_RESOURCES_H

#include <cstdint>
#include <deque>
#include <string>

#include "platform/win/ui/dialog_model.h"
#include "platform/win/win_types.h"

namespace ferrolin {

constexpr uint16_t kProgressDialogId = 129;
constexpr uint16_t kConfigDialogId = 130;
constexpr int32_t kBitmapUnmarked = 131;
constexpr int32_t kBitmapMarked = 132;

enum ProgressControl : int32_t {
    kProgressBar = 1105,
    kProgressName = 1106,
    kProgressText = 1107,
};

enum ConfigControl : int32_t {
    kExclusiveCheck = 1086,
    kRateBox = 1088,
    kDurationSlider = 1090,
    kPollCheck = 1092,
    kOutputList = 1109,
    kInputList = 1110,
    kNameColumn = 1111,
    kMarkColumn = 1112,
    kOutputName = 1113,
    kInputName = 1114,
    kChannelsColumn = 1115,
    kBitsColumn = 1116,
    kHelpButton = 1117,
    kUserDefinedCheck = 1118,
    kDurationEdit = 1119,
};

// A template that keeps its control texts (moving keeps them in place; copies are not allowed).
struct LoadedTemplate {
    LoadedTemplate() = default;
    LoadedTemplate(LoadedTemplate&&) = default;
    LoadedTemplate& operator=(LoadedTemplate&&) = default;
    LoadedTemplate(const LoadedTemplate&) = delete;
    LoadedTemplate& operator=(const LoadedTemplate&) = delete;

    winplat::DialogTemplate dialog;
    std::deque<std::string> texts;
};

// Reads a text template: "caption TEXT", "size W H" and "ID KIND X Y W H [TEXT]" lines ('#'
// starts a comment). Lines that cannot be read are skipped; at most 256 controls are kept.
LoadedTemplate ReadDialogTemplate(const char* bytes, size_t size);

// Results of LoadDialogTemplate.
constexpr int kTemplateMissing = -1;
constexpr int kTemplateNotLoadable = -2;
constexpr int kTemplateNotLockable = -3;

// The module's dialog resource of that id and language (LANG_NEUTRAL: any); 0, or one of the
// codes above.
int LoadDialogTemplate(win::HMODULE module, uint16_t id, uint16_t language, LoadedTemplate* out);

}  // namespace ferrolin

#endif
