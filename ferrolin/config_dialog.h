// The configuration dialog (resource 130): share and poll mode, sample rate, the output and
// input endpoints with their channel counts and bits, the buffer duration and help. It edits a
// ConfigDialogModel; the caller writes the model to the registry when the dialog ends with OK.
#ifndef FERROLIN_CONFIG_DIALOG_H
#define FERROLIN_CONFIG_DIALOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "ferrolin/audio_port.h"
#include "platform/win/ui/dialog_controller.h"

namespace ferrolin {

class CWasapiConfig;

// One non-simulated port as the dialog shows it.
struct DialogEntry {
    CMMAudioPort* port = nullptr;
    bool marked = false;
    uint32_t exclusiveChannels = 2;
    uint32_t sharedChannels = 2;
    uint32_t exclusiveBits = 16;
    uint32_t sharedBits = 16;

    uint32_t& channels(bool exclusive) { return exclusive ? exclusiveChannels : sharedChannels; }
    uint32_t& bits(bool exclusive) { return exclusive ? exclusiveBits : sharedBits; }
};

struct ConfigDialogModel {
    uint32_t flags = 0;
    uint32_t bufferDuration = 10;
    int32_t sampleRate = 44100;
    std::vector<uint32_t> rates;  // offered in the rate box
    const CWasapiConfig* config = nullptr;
    std::vector<DialogEntry> captureEntries;
    std::vector<DialogEntry> renderEntries;
    std::vector<size_t> inputsShown;   // indices into captureEntries
    std::vector<size_t> outputsShown;  // indices into renderEntries
    std::u16string selectedInput;      // at most 256 characters
    std::u16string selectedOutput;
};

// The model of the configuration's settings, ports and selected endpoints.
ConfigDialogModel BuildDialogModel(const CWasapiConfig& config);

// The dialog's language for a locale: German 1031, Spanish 3082, French 1036, Italian 1040,
// Japanese 1041, else 2048.
uint16_t DialogLanguage(uint32_t lcid);
// "ferrolin_GER.htm" ... "ferrolin_ENG.htm" for the same languages.
std::string HelpFileName(uint32_t lcid);
// Opens the help page for the user's locale from <module folder>/help with the shell.
void OpenHelpFile(win::HMODULE module, win::HWND owner);

// Presets of the trackbar in preset mode.
int32_t PositionFromDuration(uint32_t duration);
uint32_t DurationFromPosition(int32_t position, bool userDefined);

class ConfigDialog : public winplat::DialogController {
public:
    // The parameter given when it opens is the ConfigDialogModel.
    ConfigDialog(winplat::DialogTemplate dialogTemplate, win::HMODULE module);

protected:
    bool OnInitDialog(win::LPARAM parameter) override;
    void OnCommand(int32_t id) override;
    void OnHScroll(int32_t id, int32_t code, int32_t position) override;
    void OnListSelect(int32_t id, int32_t index, bool overMark) override;
    void OnEditChange(int32_t id) override;
    // Closing the window is Cancel.
    void OnClose() override;

private:
    bool exclusive() const;
    bool userDefined() const;
    std::vector<const CMMAudioPort*> AllPorts() const;
    void FillRates();
    void FillList(bool output);
    void DrawList(bool output);
    void CheckMarkedFormat(bool output);
    void ShowDuration();
    void ShowTrackbar();
    void ShowName(bool output, int32_t index);

    win::HMODULE module_;
    ConfigDialogModel* model_ = nullptr;
};

}  // namespace ferrolin

#endif
