// The control panel's resources: dialog 21000, its string table, colours, icon and bitmap ids.
#ifndef DRAVIK_PANEL_RESOURCES_H
#define DRAVIK_PANEL_RESOURCES_H

#include <cstdint>

#include "platform/win/ui/dialog_model.h"

namespace dravik {

constexpr uint32_t kPanelDialogId = 21000;

// Controls.
enum PanelControl : int32_t {
    kTreeId = 21001,
    kBufferSizeSlider = 21003,
    kBufferSizeLabel = 21005,
    kResampleCheck = 21007,
    kForce16BitCheck = 21008,
    kViewToggle = 21009,
    kRestoreButton = 21010,
    kHardwareBufferCheck = 21012,
    kLatencyHeader = 21013,
    kInLatencyLabel = 21014,
    kInLatencySlider = 21015,
    kOutLatencyLabel = 21016,
    kOutLatencySlider = 21017,
    kLowerHeader = 21018,
    kKernelLabel = 21019,
    kKernelSlider = 21020,
    kPicture = 21021,
    kTogglePicture = 21022,
    kTreeHeader = 21024,
    kRestorePicture = 21026,
    kHeaderBarTop = 21060,
    kHeaderBarBottom = 21061,
    kOptionsHeader = 21070,
    kHardwareBufferLabel = 21071,
    kResampleLabel = 21072,
    kForce16BitLabel = 21073,
};

// Strings.
enum PanelString : int32_t {
    kStrIdle = 21100,
    kStrUnavailable = 21101,
    kStrBeyondLogic = 21102,
    kStrBufferSize = 21103,
    kStrSamples = 21104,
    kStrIn = 21105,
    kStrOut = 21106,
    kStrKernelBuffers = 21107,
    kStrBufferOffset = 21108,
    kStrMs = 21109,
    kStrHz = 21110,
    kStrVendor = 21112,
    kStrActive = 21114,
    kStrAdvancedOptions = 21119,
    kStrSimpleView = 21120,
    kStrDevice = 21121,
    kStrInterface = 21122,
    kStrPin = 21123,
    kStrLocation = 21124,
    kStrStatus = 21125,
    kStrName = 21126,
    kStrLatencyTip = 21127,
    kStrRestoreDefaults = 21128,
    kStrHardwareBuffer = 21129,
    kStrPullMode = 21130,
    kStrPolling = 21131,
};

// Colour strings.
constexpr int32_t kColourText = 21500;
constexpr int32_t kColourDialog = 21501;
constexpr int32_t kColourControl = 21502;
constexpr int32_t kColourHeader = 21503;

// Icons and bitmaps (ids only).
constexpr uint16_t kIconDialog = 22100;
constexpr uint16_t kBitmapPicture = 22101;
constexpr uint16_t kBitmapSimpleView = 22103;
constexpr uint16_t kBitmapAdvanced = 22104;
constexpr uint16_t kBitmapRestore = 22105;
constexpr uint16_t kIconCheckFirst = 22200;
constexpr uint16_t kIconStatusFirst = 22208;
constexpr uint16_t kIconNotInitialised = 22300;
constexpr uint16_t kIconReady = 22301;
constexpr uint16_t kIconRunning = 22302;
constexpr uint16_t kIconGlitch = 22304;

// The dialog's template.
winplat::DialogTemplate PanelTemplate();

// The string of that id; empty for an id the table lacks.
const char* LoadPanelString(int32_t id);

// The colour string of that id read as a colour value; the built-in value when the string is
// missing or empty.
uint32_t PanelColour(int32_t id);

}  // namespace dravik

#endif
