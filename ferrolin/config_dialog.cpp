/*
 * Runs the driver's settings dialog on a ConfigDialogModel, a working copy of the settings that
 * the handlers edit in place. BuildDialogModel fills the copy, OnInitDialog sets the controls from
 * it, and later events change the model and then refresh the controls that depend on it. The share
 * mode decides which rates are offered, the rate decides which ports are listed, and the marked
 * port's channel count and bit depth are fitted to both. FillRates therefore has to run before
 * FillList. On OK the marked ports' ids are stored in the model.
 */
#include "ferrolin/config_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "ferrolin/dialog_resources.h"
#include "ferrolin/settings_key.h"
#include "ferrolin/wasapi_config.h"
#include "platform/win/file_version.h"
#include "platform/win/modules.h"
#include "platform/win/os_version.h"
#include "platform/win/ui/records.h"
#include "platform/win/utf.h"

namespace ferrolin {

using winplat::ListItem;

namespace {

constexpr uint32_t kOfferedRates[] = {44100, 48000, 96000};
constexpr uint32_t kPresets[] = {10, 50, 100};
constexpr uint32_t kMinDuration = 10;
constexpr uint32_t kMaxDuration = 100;
constexpr size_t kMaxIdChars = 256;
constexpr size_t kMaxPath = 4096;

struct Language {
    uint32_t primary;
    uint16_t dialog;
    const char* help;
};
constexpr Language kLanguages[] = {
    {7, 1031, "GER"}, {10, 3082, "SPA"}, {12, 1036, "FRA"}, {16, 1040, "ITA"}, {17, 1041, "JPN"},
};
constexpr Language kOtherLanguage = {0, 2048, "ENG"};

const Language& LanguageOf(uint32_t lcid) {
    for (const Language& language : kLanguages) {
        // The low byte selects the language whatever the region: 1031 (0x407) and 3079 (0xC07)
        // both give 7 and so the first row, while 1033 (0x409) gives 9, which has no row and falls
        // back to kOtherLanguage.
        if ((lcid & 0xFF) == language.primary) return language;
    }
    return kOtherLanguage;
}

// "%d" or "%2d" of a value below 2^31.
std::string Number(uint32_t value, bool twoWide = false) {
    char text[16];
    // The cap keeps the cast to int from turning negative; its ten digits fit the buffer.
    std::snprintf(text, sizeof text, twoWide ? "%2d" : "%d", static_cast<int>(std::min<uint32_t>(value, INT32_MAX)));
    return text;
}

// The four parts of the module's file version; zeros when it has none.
void FileVersion(win::HMODULE module, uint16_t parts[4]) {
    std::fill(parts, parts + 4, 0);
    char path[kMaxPath] = {};
    win::DWORD length = win::GetModuleFileNameA(module, path, sizeof path);
    // A length that fills the whole buffer means the path was cut, so it is not used and the parts
    // stay zero.
    if (length == 0 || length >= sizeof path) return;
    win::DWORD handle = 0;
    win::DWORD size = win::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return;
    std::vector<unsigned char> block(size);
    if (!win::GetFileVersionInfoA(path, handle, size, block.data())) return;
    void* value = nullptr;
    win::UINT valueLength = 0;
    if (!win::VerQueryValueW(block.data(), u"\\", &value, &valueLength) || value == nullptr ||
        valueLength < sizeof(win::VS_FIXEDFILEINFO)) {
        return;
    }
    const auto* info = static_cast<const win::VS_FIXEDFILEINFO*>(value);
    // Each 32-bit half packs two parts, high word first: 0x00020005 gives 2 and 5.
    parts[0] = static_cast<uint16_t>(info->dwFileVersionMS >> 16);
    parts[1] = static_cast<uint16_t>(info->dwFileVersionMS & 0xFFFF);
    parts[2] = static_cast<uint16_t>(info->dwFileVersionLS >> 16);
    parts[3] = static_cast<uint16_t>(info->dwFileVersionLS & 0xFFFF);
}

// The typed number, or -1 when the text does not start with digits; large numbers stop growing.
long TypedNumber(const std::string& text) {
    long value = -1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // With the cap, the next digit can bring the product to at most 10000009, which fits a
        // 32-bit long. The cap is far above kMaxDuration, so the caller's clamp gives the same
        // result as the full number would.
        value = std::min<long>((value < 0 ? 0 : value) * 10 + (c - '0'), 1000000);
    }
    return value;
}

}  // namespace

// The model keeps pointers to the configuration and its ports, so both must outlive it. Channel
// counts and bit depths are copied into the entries, and the dialog changes those copies rather
// than the ports.
ConfigDialogModel BuildDialogModel(const CWasapiConfig& config) {
    ConfigDialogModel model;
    model.flags = config.flags();
    model.bufferDuration = config.bufferDuration();
    model.sampleRate = config.sampleRate();
    model.config = &config;
    for (bool capture : {true, false}) {
        std::vector<DialogEntry>& entries = capture ? model.captureEntries : model.renderEntries;
        for (CMMAudioPort* port = capture ? config.captureList() : config.renderList(); port != nullptr;
             port = port->next) {
            // Simulated ports get no entry and so cannot be listed or marked, although AllPorts
            // still counts them when rates are offered.
            if (port->simulated()) continue;
            entries.push_back({port, false, port->channels(true), port->channels(false), port->bits(true),
                               port->bits(false)});
        }
        CMMAudioPort* selected = capture ? config.selectedCapture() : config.selectedRender();
        if (selected != nullptr) {
            (capture ? model.selectedInput : model.selectedOutput) = selected->id().substr(0, kMaxIdChars);
        }
    }
    return model;
}

// This and HelpFileName use the same lookup, so the dialog and its help page agree on the language
// for a given lcid.
uint16_t DialogLanguage(uint32_t lcid) { return LanguageOf(lcid).dialog; }

std::string HelpFileName(uint32_t lcid) { return std::string("ferrolin_") + LanguageOf(lcid).help + ".htm"; }

void OpenHelpFile(win::HMODULE module, win::HWND owner) {
    char path[kMaxPath] = {};
    win::DWORD length = win::GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    std::string folder(path, length);
    size_t slash = folder.rfind('/');
    folder = (slash == std::string::npos ? std::string(".") : folder.substr(0, slash)) + "/help";
    std::string file = HelpFileName(win::GetUserDefaultLCID());
    win::ShellExecuteA(owner, "open", file.c_str(), nullptr, folder.c_str(), win::SW_SHOWNORMAL);
}

// Gives the preset's slider position. Other values go to the nearer preset, with the limits at the
// midpoints 30 and 75: 29 gives 0, 60 gives 1 and 80 gives 2. Anything above 100 gives 0, the
// shortest preset.
int32_t PositionFromDuration(uint32_t duration) {
    for (int32_t position = 0; position < 3; ++position) {
        if (kPresets[position] == duration) return position;
    }
    if (duration < 30) return 0;
    if (duration < 75) return 1;
    if (duration <= 100) return 2;
    return 0;
}

// In user-defined mode the slider position is the duration itself, held to 10 to 100; otherwise it
// is an index into kPresets, and an index outside 0 to 2 yields 10.
uint32_t DurationFromPosition(int32_t position, bool userDefined) {
    if (userDefined) return static_cast<uint32_t>(std::clamp<int32_t>(position, kMinDuration, kMaxDuration));
    return position >= 0 && position < 3 ? kPresets[position] : kPresets[0];
}

ConfigDialog::ConfigDialog(winplat::DialogTemplate dialogTemplate, win::HMODULE module)
    : DialogController(std::move(dialogTemplate)), module_(module) {
    SetTemplateId(kConfigDialogId);
}

bool ConfigDialog::exclusive() const { return (model_->flags & kExclusiveMode) != 0; }

bool ConfigDialog::userDefined() const { return (model_->flags & kUserDefinedDuration) != 0; }

bool ConfigDialog::OnInitDialog(win::LPARAM parameter) {
    model_ = reinterpret_cast<ConfigDialogModel*>(parameter);
    // Without a model there is nothing to show, so the dialog ends with -1, distinct from 1 for OK
    // and 0 for Cancel. The event handlers test model_ again because it can still be null when
    // they are called.
    if (model_ == nullptr) {
        EndDialog(-1);
        return false;
    }
    uint16_t version[4];
    FileVersion(module_, version);
    // "%.63s %d.%d.%d.%d - x86", the caption cut at a character boundary.
    char tail[48];
    std::snprintf(tail, sizeof tail, " %d.%d.%d.%d - x86", version[0], version[1], version[2], version[3]);
    Model().SetCaption(winplat::CutCharacters(Model().Caption(), 63) + tail);

    Model().SetCheck(kExclusiveCheck, exclusive() ? 1 : 0);
    Model().SetCheck(kPollCheck, (model_->flags & kPollMode) != 0 ? 1 : 0);
    Model().SetEnabled(kPollCheck, exclusive());
    Model().SetCheck(kUserDefinedCheck, userDefined() ? 1 : 0);
    ShowTrackbar();
    Model().SetEnabled(kDurationEdit, userDefined());
    ShowDuration();
    // The rates come first because FillRates may replace the sample rate, and both lists are
    // filtered by it.
    FillRates();
    FillList(true);
    FillList(false);
    // The poll check box is hidden, but its state is still maintained, and the poll flag still
    // changes when exclusive mode is switched off.
    Model().SetVisible(kPollCheck, false);
    return true;
}

std::vector<const CMMAudioPort*> ConfigDialog::AllPorts() const {
    std::vector<const CMMAudioPort*> ports;
    if (model_->config == nullptr) return ports;
    for (CMMAudioPort* list : {model_->config->renderList(), model_->config->captureList()}) {
        for (const CMMAudioPort* port = list; port != nullptr; port = port->next) ports.push_back(port);
    }
    return ports;
}

// Offers a rate when at least one port, render or capture, supports it in the current share mode.
// The lines of the rate box and model_->rates keep the same order, which lets OnListSelect turn a
// line number back into a rate.
void ConfigDialog::FillRates() {
    model_->rates.clear();
    Model().ClearItems(kRateBox);
    std::vector<const CMMAudioPort*> ports = AllPorts();
    for (uint32_t rate : kOfferedRates) {
        bool offered = std::any_of(ports.begin(), ports.end(),
                                   [&](const CMMAudioPort* port) { return port->Supports(exclusive(), rate); });
        if (!offered) continue;
        model_->rates.push_back(rate);
        Model().AddItem(kRateBox, ListItem{Number(rate), -1, static_cast<intptr_t>(rate)});
    }
    auto current = std::find(model_->rates.begin(), model_->rates.end(), static_cast<uint32_t>(model_->sampleRate));
    // If the current rate is no longer offered, the first offered one replaces it: 96000 becomes
    // 44100 when just 44100 and 48000 remain. With no rates at all the stored value is left alone.
    if (current == model_->rates.end() && !model_->rates.empty()) {
        model_->sampleRate = static_cast<int32_t>(model_->rates.front());
        current = model_->rates.begin();
    }
    if (current != model_->rates.end()) Model().SetListSelection(kRateBox, static_cast<int32_t>(current - model_->rates.begin()));
}

void ConfigDialog::FillList(bool output) {
    std::vector<DialogEntry>& entries = output ? model_->renderEntries : model_->captureEntries;
    std::vector<size_t>& shown = output ? model_->outputsShown : model_->inputsShown;
    std::u16string& selected = output ? model_->selectedOutput : model_->selectedInput;
    shown.clear();
    int32_t line = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        DialogEntry& entry = entries[i];
        // Marks are cleared before the filter, so a port that drops out of the list cannot stay
        // marked and be taken on OK.
        entry.marked = false;
        if (!entry.port->Supports(exclusive(), static_cast<uint32_t>(model_->sampleRate))) continue;
        shown.push_back(i);
        if (line < 0 && !selected.empty() && entry.port->id() == selected) {
            entry.marked = true;
            line = static_cast<int32_t>(shown.size() - 1);
        }
    }
    // An output is picked whenever the list has one, and its id replaces the stored one. An input
    // may stay unmarked; its stored id is kept, so a later fill that lists the port marks it
    // again.
    if (output && line < 0 && !shown.empty()) {
        DialogEntry& first = entries[shown.front()];
        first.marked = true;
        selected = first.port->id().substr(0, kMaxIdChars);
        line = 0;
    }
    // The format is fitted before drawing because the line text shows it, and the selection is set
    // last because DrawList rebuilds the items.
    CheckMarkedFormat(output);
    DrawList(output);
    Model().SetListSelection(output ? kOutputList : kInputList, line);
}

// Fits the marked entry's format to what its port supports at the current share mode and rate;
// unmarked entries keep their values. Nothing changes if no entry is marked or the rate is not in
// the port's support tree.
void ConfigDialog::CheckMarkedFormat(bool output) {
    std::vector<DialogEntry>& entries = output ? model_->renderEntries : model_->captureEntries;
    auto marked = std::find_if(entries.begin(), entries.end(), [](const DialogEntry& entry) { return entry.marked; });
    if (marked == entries.end()) return;
    const SupportTree::Rate* rate =
        marked->port->support(exclusive()).Find(static_cast<uint32_t>(model_->sampleRate));
    if (rate == nullptr || rate->channels.empty()) return;
    uint32_t& channels = marked->channels(exclusive());
    auto count = std::find_if(rate->channels.begin(), rate->channels.end(),
                              [&](const SupportTree::Channels& c) { return c.channels == channels; });
    // The channel count is settled first because the bit depths belong to it. With 2 channels and
    // 24 bits stored, and a tree that has just 2 channels with 16 bits at this rate, the count
    // stays and the bits become 16.
    if (count == rate->channels.end()) {
        count = rate->channels.begin();
        channels = count->channels;
    }
    uint32_t& bits = marked->bits(exclusive());
    if (!count->bits.empty() && std::find(count->bits.begin(), count->bits.end(), bits) == count->bits.end()) {
        bits = count->bits.front();
    }
}

void ConfigDialog::DrawList(bool output) {
    int32_t id = output ? kOutputList : kInputList;
    std::vector<DialogEntry>& entries = output ? model_->renderEntries : model_->captureEntries;
    const std::vector<size_t>& shown = output ? model_->outputsShown : model_->inputsShown;
    const winplat::Control* control = Model().Find(id);
    // The selection is read before the items are cleared so that it can be put back after the
    // redraw, provided that line still exists.
    int32_t selection = control != nullptr ? control->selection : -1;
    Model().ClearItems(id);
    for (size_t index : shown) {
        DialogEntry& entry = entries[index];
        std::string text = DisplayName(*entry.port, 120) + "\t" + Number(entry.channels(exclusive()), true) + "\t" +
                           Number(entry.bits(exclusive()), true);
        // The item's value is the index into entries, not the line number.
        Model().AddItem(id, ListItem{text, entry.marked ? kBitmapMarked : kBitmapUnmarked, static_cast<intptr_t>(index)});
    }
    if (selection >= 0 && static_cast<size_t>(selection) < shown.size()) Model().SetListSelection(id, selection);
}

// The slider has two meanings, a duration from 10 to 100 or a preset index from 0 to 2, so range
// and position have to change together whenever the user-defined flag does.
void ConfigDialog::ShowTrackbar() {
    if (userDefined()) {
        Model().SetRange(kDurationSlider, kMinDuration, kMaxDuration);
        // The clamp affects the slider alone; the model keeps its duration, and ShowDuration
        // prints that value.
        Model().SetPosition(kDurationSlider, static_cast<int32_t>(std::clamp(model_->bufferDuration, kMinDuration, kMaxDuration)));
    } else {
        Model().SetRange(kDurationSlider, 0, 2);
        Model().SetPosition(kDurationSlider, PositionFromDuration(model_->bufferDuration));
    }
}

void ConfigDialog::ShowDuration() { Model().SetText(kDurationEdit, Number(model_->bufferDuration)); }

void ConfigDialog::ShowName(bool output, int32_t index) {
    const std::vector<size_t>& shown = output ? model_->outputsShown : model_->inputsShown;
    // A line outside the list, such as -1 for no selection, leaves the name field as it was.
    if (index < 0 || static_cast<size_t>(index) >= shown.size()) return;
    DialogEntry& entry = (output ? model_->renderEntries : model_->captureEntries)[shown[index]];
    Model().SetText(output ? kOutputName : kInputName, DisplayName(*entry.port, 127));
}

void ConfigDialog::OnCommand(int32_t id) {
    if (model_ == nullptr) return DialogController::OnCommand(id);
    switch (id) {
        case kExclusiveCheck: {
            bool on = Model().Find(kExclusiveCheck)->check != 0;
            // The flag has to change before the refills below, because exclusive() reads it to
            // choose the support tree and the format fields.
            model_->flags = on ? model_->flags | kExclusiveMode : model_->flags & ~kExclusiveMode;
            if (!on) {
                // Shared mode forces poll mode on and disables its check box. Returning to
                // exclusive mode enables the box but leaves the flag set.
                model_->flags |= kPollMode;
                Model().SetCheck(kPollCheck, 1);
            }
            Model().SetEnabled(kPollCheck, on);
            FillRates();
            FillList(true);
            FillList(false);
            break;
        }
        case kPollCheck:
            model_->flags = Model().Find(kPollCheck)->check != 0 ? model_->flags | kPollMode : model_->flags & ~kPollMode;
            break;
        case kUserDefinedCheck: {
            bool on = Model().Find(kUserDefinedCheck)->check != 0;
            model_->flags = on ? model_->flags | kUserDefinedDuration : model_->flags & ~kUserDefinedDuration;
            // Leaving user-defined mode snaps the duration to a preset, so 60 goes to position 1
            // and becomes 50. Entering the mode keeps the current duration.
            if (!on) model_->bufferDuration = DurationFromPosition(PositionFromDuration(model_->bufferDuration), false);
            ShowTrackbar();
            Model().SetEnabled(kDurationEdit, on);
            ShowDuration();
            break;
        }
        case kHelpButton:
            OpenHelpFile(module_, Window());
            break;
        case win::IDOK:
            // The marks decide the final choice: a direction with no marked entry gets
            // kNoSelection, even if an id was stored for it before.
            for (bool output : {true, false}) {
                const std::vector<DialogEntry>& entries = output ? model_->renderEntries : model_->captureEntries;
                auto marked =
                    std::find_if(entries.begin(), entries.end(), [](const DialogEntry& entry) { return entry.marked; });
                (output ? model_->selectedOutput : model_->selectedInput) =
                    marked != entries.end() ? marked->port->id().substr(0, kMaxIdChars) : kNoSelection;
            }
            EndDialog(1);
            break;
        case win::IDCANCEL:
            // Edits already made stay in the model on Cancel; the result 0 is what tells the
            // caller about it.
            EndDialog(0);
            break;
        default:
            break;
    }
}

void ConfigDialog::OnClose() { OnCommand(win::IDCANCEL); }

void ConfigDialog::OnHScroll(int32_t id, int32_t, int32_t position) {
    if (model_ == nullptr || id != kDurationSlider) return;
    model_->bufferDuration = DurationFromPosition(position, userDefined());
    ShowDuration();
}

// In the rate box, a selection refilters both lists. In a port list it shows the port's full name,
// and the mark changes just when overMark is set.
void ConfigDialog::OnListSelect(int32_t id, int32_t index, bool overMark) {
    if (model_ == nullptr) return;
    if (id == kRateBox) {
        if (index < 0 || static_cast<size_t>(index) >= model_->rates.size()) return;
        model_->sampleRate = static_cast<int32_t>(model_->rates[static_cast<size_t>(index)]);
        FillList(false);
        FillList(true);
        return;
    }
    if (id != kOutputList && id != kInputList) return;
    bool output = id == kOutputList;
    const std::vector<size_t>& shown = output ? model_->outputsShown : model_->inputsShown;
    if (index < 0 || static_cast<size_t>(index) >= shown.size()) return;
    ShowName(output, index);
    if (!overMark) return;
    std::vector<DialogEntry>& entries = output ? model_->renderEntries : model_->captureEntries;
    size_t chosen = shown[static_cast<size_t>(index)];
    // Clicking the mark of an output always leaves it marked, while an input can be toggled off.
    // The old state has to be read before the loop below clears every mark, which keeps at most
    // one port marked per list.
    bool mark = output ? true : !entries[chosen].marked;
    for (DialogEntry& entry : entries) entry.marked = false;
    entries[chosen].marked = mark;
    if (mark) CheckMarkedFormat(output);
    DrawList(output);
}

// Takes the typed text as the duration, held to 10 to 100. Text without leading digits parses as
// -1 and so becomes 10.
void ConfigDialog::OnEditChange(int32_t id) {
    if (model_ == nullptr || id != kDurationEdit) return;
    long typed = TypedNumber(Model().Find(kDurationEdit)->text);
    uint32_t duration = static_cast<uint32_t>(std::clamp<long>(typed, kMinDuration, kMaxDuration));
    model_->bufferDuration = duration;
    // In preset mode the slider holds an index from 0 to 2, so a duration must not be written to
    // it.
    if (userDefined()) Model().SetPosition(kDurationSlider, static_cast<int32_t>(duration));
    // The text is rewritten just when clamping changed the number: 250 is replaced by 100, while
    // 50 is left as typed. The rewritten text is in range and would parse to the same value, so it
    // needs no second correction.
    if (typed != static_cast<long>(duration)) ShowDuration();
}

}  // namespace ferrolin
