// Score model: layout state of the current page that tracks read: sizes, margins, scaled metrics and text fonts.
#ifndef NOTARIX_SCORE_STAFF_LAYOUT_H
#define NOTARIX_SCORE_STAFF_LAYOUT_H

#include <cstdint>

#include "score/font_holder.h"
#include "score/view_settings.h"

constexpr int kPrintStyleCount = 30;
constexpr int kDisplayMetricCount = 44;

// Entries of the print style array (`printStyle`). Value/base pairs are rescaled by the print
// staff size (value = base + step x size).
namespace PrintStyle {
enum Entry : int {
    PrintLyrics = 2,        // lyric rows are printed
    NoRangeSplit = 3,       // the whole song prints, not the print range
    Reflow = 4,             // print pages re-measure merged repeats
    FineCount = 5,
    Entry6 = 6,             // set by SetPrintLayout, read nowhere
    TopMargin = 7,
    LeftMargin = 8,
    BottomMargin = 9,
    RightMargin = 10,
    TopOffset = 11,
    TopOffsetBase = 12,
    TrackGap = 13,          // added below each printed track
    TrackGapBase = 14,
    BottomExtra = 15,       // added to the bottom margin
    Entry16 = 16,           // value/base pair 16/17, read nowhere else
    Entry16Base = 17,
    Entry18 = 18,           // value/base pair 18/19, read nowhere else
    Entry18Base = 19,
    TitleLineHeight = 20,
    CreditLineHeight = 21,
    KeyLineHeight = 22,
    HeaderHeight = 23,      // the print page header; the first system starts here
    LineSpace = 24,
    LineSpaceBase = 25,
    LyricRowHeight = 26,
    StaffStyle1 = 28,       // print spacing mode
    StaffStyle2 = 29,       // print measures per line
};
}  // namespace PrintStyle

// Entries of the display metrics (`displayMetrics`) and of their scaled copies (`metric`).
namespace DisplayMetric {
enum Entry : int {
    PartNoOffset = 1,
    PartNoColour = 2,
    StemGap = 3,
    StemOverlap = 4,
    TupletBracketGap = 5,
    EndBarWidth = 6,
    BarGap = 7,
    RepeatDotColour = 9,
    PageLeft = 10,          // three page-left values, 10 to 12
    Indent = 11,            // the left indent, second page-left value
    KeySigOffset = 18,
    LineThickness = 29,
    ReferenceLineSpace = 30,
    LedgerColour = 33,
    ExtenderWidth = 35,
    StemWidth = 37,
    BeamThickness = 42,
};
}  // namespace DisplayMetric

// The five style options (`styleOptions`, and the layout's remembered set), in order.
namespace StyleOption {
enum Entry : int {
    ViewStyle = 0,          // the note-name mode
    NoteScale = 1,          // the do mode
    BalanceNote = 2,        // altered notes in red
    StaffStyle1 = 3,        // spacing mode
    StaffStyle2 = 4,        // measures per line
    Count = 5,
};
}  // namespace StyleOption
constexpr int kFontSlotCount = 16;

// Font slots (0-based) the layout measures with.
constexpr int kFontSlotNotation = 0;
constexpr int kFontSlotLyric = 2;
constexpr int kFontSlotNoteName = 3;
constexpr int kFontSlotChord = 11;

struct PrintFontSetting {
    char face[256] = {};
    int32_t increase = 0;
    int32_t attributes[3] = {0, 0, 0};
};

struct StaffLayout {
    static constexpr uint32_t kScreen = 0x1;
    static constexpr uint32_t kPrint = 0x2;
    static constexpr uint32_t kGradeView = 0x4;
    static constexpr uint32_t kManyCourses = 0x10;
    static constexpr uint32_t kFewCourses = 0x20;

    bool IsPrint() const { return (layoutFlags & kPrint) != 0; }
    bool IsGradeView() const { return (layoutFlags & kGradeView) != 0; }
    // Left edge of the staves of the system whose first shown measure is firstPart: the first
    // system leaves room for the staff names.
    int32_t SystemLeft(int firstPart) const { return leftMargin + (firstPart == 0 ? nameRoom : 0); }

    int16_t gradeViewMode = 0;
    uint32_t layoutFlags = kScreen;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    int16_t staffFontSize = 0;
    int16_t systemIndent = 0;
    int16_t noteFontSize = 0;
    int16_t noteFontSize2 = 0;
    int32_t lyricRowHeight = 0;
    int32_t chordRowGap = 0;
    int32_t topClearance = 0;
    int32_t chordTextSize = 0;
    int32_t lyricTextSize = 0;
    int32_t noteTextSize2 = 0;
    int32_t systemHeight = 0;
    int32_t systemWidth = 0;
    int32_t tracksPerSystem = 0;
    int32_t visibleTrackTotal = 0;
    int32_t equalMeasuresPerLine = 0;
    int32_t coursesPerPage = 0;
    int32_t totalWidth = 0;
    int32_t totalHeight = 0;
    int32_t visiblePartCount = 0;
    int32_t systemCount = 0;
    int32_t leftMargin = 0;
    // Room for the staff names before the first system; 0 when the staves show no names.
    int32_t nameRoom = 0;
    int32_t topMargin = 0;
    int32_t rightMargin = 0;
    int32_t bottomMargin = 0;
    int32_t printTopOffset = 0;
    int32_t viewOrigin[2] = {0, 0};
    int32_t drawFirstPart = 0;
    int32_t drawLastPart = 0;
    int32_t pagePartRange[4] = {0, 0, 0, 0};
    int32_t fontIds[kFontSlotCount] = {};
    int32_t staffSpan = 0;
    uint32_t nameColour = 0;
    uint32_t displayColour4Copy = 0;
    uint32_t greyColour1 = 0;
    uint32_t greyColour2 = 0;
    uint32_t fixedColour3Copy = 0;
    uint32_t fixedColour4Copy = 0;
    uint32_t stemColour = 0;
    uint32_t altColour = 0;
    // Heads, marks and print staff lines: the stem colour, chosen with it by ApplyColours and
    // read-only while a page is drawn.
    uint32_t noteColour = 0;
    int32_t lineHeight28 = 0;
    int32_t minLeadIn = 0;
    int32_t showAllPartNumbers = 0;
    float referenceScale = 0;
    int32_t arrangedSize = 0;
    int32_t spacingMode = 0;
    int32_t rap1StartTempoIndex = 0;

    // Scaled metrics, named where the drawing reads them; metric[k] holds the slot of
    // display metric k for the plain numbered slots.
    int32_t metric[kDisplayMetricCount] = {};
    int32_t pageLeft[3] = {0, 0, 0};
    int32_t stemGap = 0;
    int32_t staffTopSpan = 0;
    int32_t staffSizeCopy1 = 0;
    int32_t staffSize3x = 0;
    int32_t staffSizeCopy2 = 0;
    int32_t staffSizeCopy3 = 0;
    int32_t staffSizeCopy4 = 0;
    int32_t staffSize2x = 0;
    int32_t staffSizeCopy5 = 0;
    int32_t lineThickness = 0;
    int32_t currentSize = 0;
    int32_t ledgerColour = 0;
    int32_t scaledBase1 = 0;
    int32_t scaledBase2 = 0;
    uint32_t scaledColours[3] = {0, 0, 0};
    int32_t staffSizeHalf = 0;
    int32_t stemWidth = 0;
    int32_t show8vaCopy = 0;
    int32_t scaledFlag = 0;
    int32_t scaledBase3 = 0;
    uint32_t printNameColour = 0;

    // Print copies.
    int32_t printStyle[kPrintStyleCount] = {};
    PrintFontSetting printFont1;
    PrintFontSetting printFont2;
    int32_t printFontFlag = 0;
    int32_t printFontReserved = 0;

    int32_t noteNameMode = 0;
    int32_t doMode = 0;
    int32_t alteredRed = 0;
    int32_t staffStyle1 = 0;
    int32_t staffStyle2 = 0;
    int32_t courseLayoutDirty = 0;
    int32_t keepPrintWidths = 0;
    int32_t saxChordFollow = 0;
    int32_t lastViewMode = 0;

    // Remembered style options (view style, note scale, balance note, staff styles).
    int32_t rememberedStyle[StyleOption::Count] = {0, 0, 0, 0, 0};
    // Reference line space; cleared when the staff style changes.
    int32_t referenceLineSpace = 0;
    // Notes are placed again at the next screen arrangement.
    int32_t replaceRequest = 0;
    int32_t recordTrackCount = 0;

    // The text fonts of the slots; a slot with a zero id has none.
    FontHolder fonts[kFontSlotCount];

    int32_t PrintReflow() const { return printStyle[PrintStyle::Reflow]; }
};

#endif
