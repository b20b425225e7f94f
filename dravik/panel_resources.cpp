/*
 * Holds the control panel's fixed content as three constant tables and answers lookups in them.
 * PanelTemplate copies the control table into a new dialog description, while LoadPanelString
 * searches the string table by id. PanelColour joins the other two: it starts from the numeric
 * colour table and lets the string of the same id override that value. Nothing here changes at run
 * time, so calls need no order and share no mutable state.
 */
#include "dravik/panel_resources.h"

#include <iterator>

#include "dravik/settings.h"

namespace dravik {
namespace {

using winplat::ControlKind;
using winplat::ControlSpec;

// Each row gives id, kind, caption, then x, y, width and height in the units of the dialog's 350
// by 137 size. The view toggle ends exactly at that corner (310 + 40 = 350, 119 + 18 = 137), so
// moving or enlarging it means changing PanelTemplate too. The two owner-drawn buttons share their
// rectangles with a bitmap control, so each pair has to move together.
const ControlSpec kControls[] = {
    {kHeaderBarTop, ControlKind::Static, "", 198, 2, 150, 10},
    {kHeaderBarBottom, ControlKind::Static, "", 198, 107, 150, 10},
    {kPicture, ControlKind::Bitmap, "", 200, 12, 150, 94},
    {kLatencyHeader, ControlKind::Static, "Latency Compensation", 202, 2, 146, 10},
    {kOptionsHeader, ControlKind::Static, "Options", 202, 41, 146, 10},
    {kLowerHeader, ControlKind::Static, "", 202, 107, 146, 10},
    {kTreeHeader, ControlKind::Static, "오디오 장치 리스트", 2, 2, 196, 10},
    {kTreeId, ControlKind::TreeView, "", 0, 14, 200, 91},
    {kBufferSizeLabel, ControlKind::Static, "", 2, 107, 196, 10},
    {kBufferSizeSlider, ControlKind::Trackbar, "", 0, 119, 200, 18},
    {kInLatencyLabel, ControlKind::Static, "", 204, 14, 62, 9},
    {kInLatencySlider, ControlKind::Trackbar, "", 270, 12, 80, 13},
    {kOutLatencyLabel, ControlKind::Static, "", 204, 27, 62, 9},
    {kOutLatencySlider, ControlKind::Trackbar, "", 270, 25, 80, 13},
    {kHardwareBufferLabel, ControlKind::Static, "", 216, 54, 130, 10},
    {kHardwareBufferCheck, ControlKind::CheckBox, "", 204, 54, 10, 11},
    {kKernelLabel, ControlKind::Static, "", 204, 67, 62, 9},
    {kKernelSlider, ControlKind::Trackbar, "", 270, 65, 80, 13},
    {kResampleLabel, ControlKind::Static, "Always Resample 44.1kHz <-> 48kHz", 216, 80, 130, 10},
    {kResampleCheck, ControlKind::CheckBox, "", 204, 80, 10, 11},
    {kForce16BitLabel, ControlKind::Static, "Force WDM Driver To 16 Bit", 216, 93, 130, 10},
    {kForce16BitCheck, ControlKind::CheckBox, "", 204, 93, 10, 11},
    {kRestoreButton, ControlKind::OwnerDrawButton, "Restore Default Settings", 275, 119, 30, 18},
    {kRestorePicture, ControlKind::Bitmap, "", 275, 119, 30, 18},
    {kViewToggle, ControlKind::OwnerDrawButton, "", 310, 119, 40, 18},
    {kTogglePicture, ControlKind::Bitmap, "", 310, 119, 40, 18},
};

struct StringEntry {
    int32_t id;
    const char* text;
};

// The spaces and colons inside these texts matter, because callers join them to values without
// adding a separator: "Out: " followed by "2x 48" needs the blank at its end.
const StringEntry kStrings[] = {
    {kStrIdle, "Idle"},
    {kStrUnavailable, "Unavailable!\n\n-> In use by another application?\n-> 'MS GS Wavetable Synth' enabled?"},
    {kStrBeyondLogic,
     "Beyond Logic!\n\n-> Disable system sounds in Control Panel!\n-> Deactivate unused inputs and outputs!\n"
     "-> Audio drivers too old / too new?\n-> Computers hate you!"},
    {kStrBufferSize, "아시오 버퍼 크기 = "},
    {kStrSamples, " Samples"},
    {kStrIn, "In:   "},
    {kStrOut, "Out: "},
    {kStrKernelBuffers, "Kernel Buffers: "},
    {kStrBufferOffset, "Buffer Offset: "},
    {kStrMs, " ms"},
    {kStrHz, "Hz"},
    {kStrVendor, "Vendor: "},
    {kStrActive, "Active"},
    {kStrAdvancedOptions, "Advanced Options"},
    {kStrSimpleView, "Simple View"},
    {kStrDevice, "DEVICE"},
    {kStrInterface, "INTERFACE"},
    {kStrPin, "PIN"},
    {kStrLocation, "Location: "},
    {kStrStatus, "Status: "},
    {kStrName, "Name: "},
    {kStrLatencyTip, "<- Lower Latency               Reduce Glitches ->"},
    {kStrRestoreDefaults, "Restore Default Settings"},
    {kStrHardwareBuffer, "Hardware Buffer (Does not always work)"},
    {kStrPullMode, "Allow Pull Mode (WaveRT)"},
    {kStrPolling, " - Polling (Push)"},
    {kColourText, "FFFFFF"},
    {kColourDialog, "51403c"},
    {kColourControl, "51403c"},
    {kColourHeader, "362B27"},
};

struct ColourDefault {
    int32_t id;
    uint32_t value;
};

// These repeat the colour strings above as numbers, so a changed default belongs in both tables.
const ColourDefault kColourDefaults[] = {
    {kColourText, 0xFFFFFF},
    {kColourDialog, 0x51403c},
    {kColourControl, 0x51403c},
    {kColourHeader, 0x362B27},
};

}  // namespace

winplat::DialogTemplate PanelTemplate() {
    winplat::DialogTemplate dialog;
    dialog.caption = "아시오 패널 v0.9";
    dialog.width = 350;
    dialog.height = 137;
    dialog.controls.assign(std::begin(kControls), std::end(kControls));
    return dialog;
}

// The result is never null and points to a literal, so it stays valid for the whole run and must
// not be freed.
const char* LoadPanelString(int32_t id) {
    for (const StringEntry& entry : kStrings) {
        if (entry.id == id) return entry.text;
    }
    return "";
}

// An id that neither table has gives 0.
uint32_t PanelColour(int32_t id) {
    uint32_t colour = 0;
    for (const ColourDefault& entry : kColourDefaults) {
        if (entry.id == id) colour = entry.value;
    }
    // The default has to be in place before this call, since the text only replaces it.
    ColourFromText(LoadPanelString(id), &colour);
    return colour;
}

}  // namespace dravik
