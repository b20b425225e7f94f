// Layout: line space, metrics, track heights and colours of a view, and the layout of systems into pages.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/note_drawing_common.h"
#include "layout/note_item_list.h"
#include "layout/octave_runs.h"
#include "score/score_track.h"

namespace {

// fontSize sets the note fonts in FitLineSpace; textSize serves SizeRatio, which compares the rows
// of two line spaces.
struct SizeRow {
    int16_t fontSize;
    int16_t textSize;
};

// Indexed by line space - 7.
constexpr SizeRow kSizeTable[25] = {
    {105, 10}, {128, 12}, {141, 13}, {142, 14}, {165, 16}, {187, 17}, {195, 18}, {218, 20}, {230, 21},
    {246, 22}, {260, 24}, {278, 25}, {285, 26}, {308, 28}, {315, 29}, {336, 31}, {350, 32}, {368, 33},
    {382, 35}, {422, 37}, {424, 38}, {454, 40}, {455, 40}, {500, 44}, {501, 44}};
// The two bounds span the 25 rows of the table, 7 for the first and 31 for the last. A change to
// the table must change them and the clamp in SizeRowOf.
constexpr int kSmallestSize = 7;
constexpr int kLargestSize = 31;
constexpr int kLargestLineSpace = 1000;
// A ukulele tab takes this many times the line rows (and line space) of its text size.
constexpr double kUkuleleRows = 1.8;

// Line spaces outside the table use its nearest end: 3 reads the first row and 40 the last.
const SizeRow& SizeRowOf(int lineSpace) {
    return kSizeTable[std::clamp(lineSpace - kSmallestSize, 0, 24)];
}

constexpr int kScreenLinesPerSystem = 12;
constexpr int kPrintLinesPerSystem = 17;
constexpr int kManyCoursesHeight = 623;
constexpr int kFewCoursesHeight = 511;
constexpr int kCourseStartHeight = 639;
constexpr int kFirstPrintTrackHeader = 42;
// Font slots an arrangement can do without: the sixth, thirteenth and fourteenth.
constexpr bool kOptionalFontSlot[kFontSlotCount] = {false, false, false, false, false, true, false, false,
                                                     false, false, false, false, true,  true,  false, false};

// Rows of a track in line spaces; a track whose height preset is not set yet counts as a
// plain staff with room for notes above and below.
constexpr int kUnsetTrackRows = 12;
int TrackRows(const CKBaseTrack& track) { return track.textSize > 0 ? track.textSize : kUnsetTrackRows; }

// The increase counts in tenths of the size, with the fraction cut: 25 with an increase of 3 gives
// 25 + 7 = 32.
int TextEnlarged(int size, int increase) { return size + size * increase / 10; }

// Room between an octave line under the staff and the lyrics below it, in staff spaces.
constexpr double kOctaveLineLyricGap = 0.5;

// The screen height that puts a track's lyrics, in the band at the bottom of its row, clear
// below every octave line under its staff in a measure with lyrics; 0 when no line is there.
// The syllables are as tall as the lyric size.
int HeightClearOfOctaveLines(const CKScoreTrack& track, const StaffLayout& layout, int ls, bool enlargedLyrics) {
    // Without a lyric band there is nothing to keep clear of.
    const int band = track.GetLyricBandHeight(track.GetVisiblePart(0));
    if (band <= 0) return 0;
    const int lowest = LowestOctaveLineOverLyrics(track, layout);
    if (lowest <= 0) return 0;
    const int textTop = notedrawing::ScreenLyricTop(0, band, layout.lyricTextSize, enlargedLyrics);
    // Places the band at the bottom of the row so that its text starts below the line by the gap.
    // With lowest 90, line space 10, text 8 below the band's top and a band of 30, the height is
    // 90 + 5 - 8 + 30 = 117; the band then starts at 87 and the text at 95.
    return lowest + static_cast<int>(kOctaveLineLyricGap * ls) - textTop + band;
}

// Room above a track's staff that puts the labels of its octave lines above the staff clear
// below the lyrics of the track above it, whose lyric band ends where this track's row begins;
// 0 when no line is there. The syllables are as tall as the lyric size.
int RoomAboveClearOfLyrics(const CKScoreTrack& track, const CKScoreTrack& above, const StaffLayout& layout, int ls,
                           bool enlargedLyrics) {
    const int band = above.GetLyricBandHeight(above.GetVisiblePart(0));
    if (band <= 0) return 0;
    const int reach = HighestOctaveLabelUnderLyrics(track, above, layout);
    // INT_MIN is the mark for no label and has to be caught before the subtraction below, which it
    // would overflow.
    if (reach == INT_MIN) return 0;
    // y counts from the top of this track's row, so the band of the track above runs from -band to
    // 0.
    const int textBottom = notedrawing::ScreenLyricTop(-band, band, layout.lyricTextSize, enlargedLyrics) +
                           layout.lyricTextSize;
    // Room granted by an earlier sizing is taken out again, so the need is counted from the row
    // without it.
    const int labelTop = track.GetStaffTopY(&layout) - track.roomAboveStaff - reach;
    // With the text ending at -4, a gap of 5 and a label top of -2, the row needs 3 more. A label
    // that is already clear gives a negative figure, which becomes 0.
    return std::max(0, textBottom + static_cast<int>(kOctaveLineLyricGap * ls) - labelTop);
}

}  // namespace

// Width of a UTF-8 text in one font slot, or 0 for a bad slot or an empty text. The scratch list
// is kept per thread, so repeated measuring need not build a new one and threads do not share it.
int MeasureInFontSlot(const notarix::ViewSettings& settings, const StaffLayout& layout, int slot, const char* text) {
    if (slot < 0 || slot >= kFontSlotCount || text == nullptr || text[0] == '\0') return 0;
    thread_local NoteItemList list;
    list.font = &layout.fonts[slot];
    list.viewSettings = &settings;
    const int width = list.TextExtentUtf8(text).width;
    // The list outlives this call while the layout and settings may not, so the borrowed pointers
    // must not stay in it.
    list.font = nullptr;
    list.viewSettings = nullptr;
    return std::max(width, 0);
}

int MeasureGlyphInFontSlot(const notarix::ViewSettings& settings, const StaffLayout& layout, int slot,
                           uint16_t code) {
    if (slot < 0 || slot >= kFontSlotCount || code == 0) return 0;
    thread_local NoteItemList list;
    list.font = &layout.fonts[slot];
    list.viewSettings = &settings;
    // The code is passed as one UTF-16 unit with a closing zero, so characters that need a
    // surrogate pair cannot be measured here.
    const char16_t text[2] = {static_cast<char16_t>(code), 0};
    const int width = list.TextExtent(text).width;
    list.font = nullptr;
    list.viewSettings = nullptr;
    return std::max(width, 0);
}

// Ratio of the table's text sizes for the given size and the size the widths were measured at.
// From 10 to 16 it is 22 / 14, about 1.57. Before an arrangement, or outside 7 to 31, it is 1 and
// widths stay as they are.
float CKMidiStaff::SizeRatio(int size) const {
    const int arranged = layout.arrangedSize;
    if (size < kSmallestSize || size > kLargestSize || arranged < kSmallestSize || arranged > kLargestSize) return 1.0f;
    return static_cast<float>(SizeRowOf(size).textSize) / static_cast<float>(SizeRowOf(arranged).textSize);
}

void CKMidiStaff::ResetLayout() {
    // The whole layout is replaced, colours included, which is why ApplyColours has to follow.
    layout = StaffLayout{};
    layout.gradeViewMode = 0;
    layout.rightMargin = 0;
    layout.topMargin = View().pianoTopMargin;
    layout.layoutFlags = StaffLayout::kScreen;
    layout.noteFontSize = 0;
    layout.leftMargin = 120;
    layout.bottomMargin = 0;
    ApplyColours();
}

// The layout holds copies, so a change of the staff's colours reaches it only by calling this
// again.
void CKMidiStaff::ApplyColours() {
    layout.nameColour = displayColour3;
    layout.displayColour4Copy = displayColour4;
    layout.greyColour1 = fixedColour1;
    layout.greyColour2 = fixedColour2;
    layout.fixedColour3Copy = fixedColour3;
    layout.fixedColour4Copy = fixedColour4;
    layout.stemColour = displayColour1;
    layout.altColour = displayColour2;
    layout.noteColour = displayColour1;
    layout.scaledColours[0] = displayColour5;
    layout.scaledColours[1] = displayColour6;
    layout.scaledColours[2] = fixedColour5;
}

// Tries a line space and steps down until FitLineSpace accepts it. The layout keeps the figures of
// the last try.
void CKMidiStaff::SizeMetrics(int lineSpace, bool many) {
    // Host sizes can ask for any line space; beyond the table the metrics would overflow.
    lineSpace = std::min(lineSpace, kLargestLineSpace);
    while (lineSpace >= 0 && !FitLineSpace(lineSpace, many)) {
        // The staff font size is the tried line space plus the line thickness, so the next try is
        // one smaller: 12 with a thickness of 1 gives 13, then 13 - 1 - 1 = 11.
        const int s = layout.staffFontSize;
        if (layout.maxHeight <= 0 || s <= 0) return;
        // A fixed course count is raised to the fewest wanted, so the smaller try is tested
        // against that many systems.
        layout.coursesPerPage = std::max(layout.coursesPerPage, FewestCourses());
        lineSpace = s - 1 - layout.lineThickness;
    }
}

// Derives the whole set of metrics from one line space, then the track heights, the system height
// and the systems per page, in that order because each uses the one before. False asks SizeMetrics
// for a smaller line space; the fields are filled even then, and the caller reads staffFontSize
// from them.
bool CKMidiStaff::FitLineSpace(int lineSpace, bool many) {
    const bool print = layout.IsPrint();
    const int reference = displayMetrics[DisplayMetric::ReferenceLineSpace] > 0 ? displayMetrics[DisplayMetric::ReferenceLineSpace] : 10;
    // The small addition keeps a product that falls just under a whole number from being cut one
    // too low: with a reference of 10, a line space of 12 gives 12.1 and so 12.
    const float scale = static_cast<float>(lineSpace) / static_cast<float>(reference) + 0.01f;
    layout.referenceScale = scale;
    auto scaled = [&](int k) { return static_cast<int>(displayMetrics[k] * scale); };
    for (int k : {0, 1, 4, 5, 6, 7, 8, 18, 20, 22, 23, 24, 31, 32, 35, 38, 39, 40, 42, 43}) layout.metric[k] = scaled(k);
    // These entries are copied without scaling, so they stay the same at all line spaces.
    for (int k : {2, 9, 17, 21, 28, 34}) layout.metric[k] = displayMetrics[k];
    layout.stemGap = scaled(3);
    layout.lineThickness = displayMetrics[DisplayMetric::LineThickness];
    layout.ledgerColour = displayMetrics[DisplayMetric::LedgerColour];
    layout.stemWidth = displayMetrics[DisplayMetric::StemWidth];
    layout.currentSize = static_cast<int>(reference * scale);
    layout.scaledBase1 = static_cast<int>(scaledBase1 * scale);
    layout.scaledBase2 = static_cast<int>(scaledBase2 * scale);
    layout.scaledBase3 = static_cast<int>(scaledBase3 * scale);
    layout.show8vaCopy = show8va;
    layout.scaledFlag = scaledFlag;
    // Replaces the margin set by CopyViewStyle, because the room on the left must grow with the
    // staff. A current size of 10 gives 27 plus the indent. It has to come before systemWidth is
    // worked out.
    if (!print && layout.gradeViewMode == 0)
        layout.leftMargin = static_cast<int>(layout.currentSize * 2.7 + displayMetrics[DisplayMetric::Indent]);

    layout.lineHeight28 = layout.currentSize * 28 / reference;
    // The power shrinks as the scale grows, so the lead-in grows more slowly than the staff. With
    // a reference of 10, line space 10 gives 19 out of 28, and line space 20 gives 28 out of 56.
    layout.minLeadIn = static_cast<int>(std::pow(5.0 / 7.0, static_cast<double>(scale)) * layout.lineHeight28);

    // Distance from one staff line to the next, line thickness included; the sizes below are
    // multiples of it.
    const int s = layout.lineThickness + layout.currentSize;
    layout.staffFontSize = static_cast<int16_t>(s);
    layout.staffSizeCopy1 = layout.staffSizeCopy2 = layout.staffSizeCopy3 = s;
    layout.staffSizeCopy4 = layout.staffSizeCopy5 = s;
    layout.staffSizeHalf = s / 2;
    layout.staffSize3x = 3 * s;
    layout.systemIndent = static_cast<int16_t>(5 * s);
    layout.staffSize2x = 2 * s;
    layout.lastViewMode = staffViewMode;

    if (!print) {
        // The increase is applied before the rate and each step cuts the fraction: s = 11 gives
        // 18, an increase of 2 makes it 21, and the rate then scales that.
        layout.chordTextSize = static_cast<int>(TextEnlarged(static_cast<int>(1.7 * s), fontIncrease[0]) * chordSizeRate);
        layout.topClearance = static_cast<int>(1.5 * s + 0.5);
        layout.lyricRowHeight = 25;
        layout.chordRowGap = 10;
    } else {
        layout.chordTextSize = TextEnlarged(42, printFont1.increase);
        layout.topClearance = static_cast<int>(1.6 * s);
        layout.lyricRowHeight = printStyle[PrintStyle::TitleLineHeight];
        layout.chordRowGap = printStyle[PrintStyle::CreditLineHeight] / 3;
    }
    const int increase1 = print ? printFont1.increase : fontIncrease[0];
    layout.noteFontSize = SizeRowOf(lineSpace).fontSize;
    // The second note font follows the text increase by moving down the table: line space 10 with
    // s = 11 and an increase of 2 reads the row for 12, which is 187 instead of 142.
    layout.noteFontSize2 = SizeRowOf(lineSpace + increase1 * s / 10).fontSize;

    layout.visibleTrackTotal = VisibleTrackCount(false);
    layout.tracksPerSystem = VisibleTrackCount(true);
    // The grade view is laid out as a single staff, however many tracks are visible.
    if (layout.gradeViewMode == 1) layout.visibleTrackTotal = layout.tracksPerSystem = 1;

    const int lyric = static_cast<int>(1.3 * s + 0.5);
    if (!print) {
        layout.lyricTextSize = static_cast<int>((lyric + fontIncrease[1] * s / 10) * lyricSizeRate);
        layout.noteTextSize2 = static_cast<int>((lyric + fontIncrease[2] * s / 10) * lyricSizeRate);
    } else {
        layout.lyricTextSize = layout.noteTextSize2 = TextEnlarged(lyric, printFont2.increase);
    }

    // Needs the left margin that was settled above.
    layout.systemWidth = layout.viewWidth - layout.rightMargin - layout.leftMargin;
    ComputeTrackHeights(s);
    SumSystemHeight();

    const bool automatic = View().autoCourses;
    // Automatic and print views take as many systems as fit: a room of 600 with systems of 250
    // gives 2. Other views keep the count that was set before this call.
    if (automatic || print) {
        const int room = layout.viewHeight - layout.bottomMargin - layout.topMargin;
        layout.coursesPerPage = layout.systemHeight > 0 ? room / layout.systemHeight : 1;
    }
    // The divisions below need these to be at least 1.
    layout.coursesPerPage = std::max(layout.coursesPerPage, 1);
    layout.tracksPerSystem = std::max(layout.tracksPerSystem, 1);
    layout.visibleTrackTotal = std::max(layout.visibleTrackTotal, 1);
    if (View().courseFit[0]) {
        // Caps the staves on a page at 10, and on screen at 4 or 8. Two tracks per system with few
        // courses gives 4 / 2 = 2 systems; more tracks than the cap gives 0, which the last line
        // lifts back to 1.
        layout.coursesPerPage = std::min(layout.coursesPerPage, 10 / layout.tracksPerSystem);
        if (!print) layout.coursesPerPage = std::min(layout.coursesPerPage, (many ? 8 : 4) / layout.tracksPerSystem);
        layout.coursesPerPage = std::max(layout.coursesPerPage, 1);
    }

    const bool gradeView = layout.IsGradeView();
    // Shrinking helps only while the course limit lets the fewest systems share a page; with
    // more shown tracks than that the line space would otherwise fall to nothing.
    const int fewest = FewestCourses();
    const bool fewestAllowed = !View().courseFit[0] ||
                               (10 / layout.tracksPerSystem >= fewest && (many ? 8 : 4) / layout.tracksPerSystem >= fewest);
    // Only a screen view with a fixed course count can ask for a smaller size because too few
    // systems share the page. The grade view is exempt here and in the height test below, so one
    // pass settles it.
    if (!print && !automatic && layout.coursesPerPage < fewest && !gradeView && fewestAllowed) {
        return false;
    }
    if (!gradeView) {
        const int courseCount = layout.coursesPerPage;
        // Height left over once all systems and margins are placed; a negative value means that
        // the systems do not fit.
        const int numerator = layout.viewHeight - courseCount * layout.systemHeight - layout.bottomMargin - layout.topMargin;
        if (numerator < 0) {
            return false;
        }
        // The spare is shared by every staff that takes room: with shown paired record staves
        // that is twice the tracks per system.
        const int growing = print ? VisibleTrackCount(false) : StavesTakingRoom();
        // A rest of 50 shared by two systems of two staves gives 12.5 to each staff. Print pages
        // keep the plain heights.
        float spare = static_cast<float>(numerator) / static_cast<float>(courseCount * std::max(growing, 1));
        if (print) spare = 0;
        if (!automatic) {
            for (int k = 0; k < growing; ++k) {
                CKScoreTrack* track = VisibleTrack(k);
                if (track == nullptr) continue;
                track->height = k + 1 < growing ? static_cast<int>(track->height + spare)
                                                : track->height + static_cast<int>(spare);
            }
            // The staves have just grown, so the sum taken before is out of date.
            SumSystemHeight();
        }
    }
    layout.staffSpan = layout.systemHeight;
    // A single staff spans four spaces and the last line, 45 for s = 11. With more tracks the span
    // runs over the system less one staff.
    layout.staffTopSpan = layout.tracksPerSystem == 1 ? 4 * s + 1 : layout.systemHeight - 4 * s + 1;
    return true;
}

// Restarts the sizing one line space smaller. s includes the line thickness, so 13 with a
// thickness of 1 asks for 11. Without a page height or a size it does nothing.
void CKMidiStaff::ShrinkLineSpace(int s, bool many) {
    if (layout.maxHeight <= 0 || s <= 0) return;
    layout.coursesPerPage = std::max(layout.coursesPerPage, FewestCourses());
    SizeMetrics(s - 1 - layout.lineThickness, many);
}

bool CKMidiStaff::RecordStavesHidden() const { return overwritePlay == 1; }

// overwritePlay has three cases: 0 is neither hidden nor paired, 1 hides the record staves, and
// other values pair them with the score staves.
bool CKMidiStaff::RecordStavesShownPaired() const { return overwritePlay != 0 && overwritePlay != 1; }

// Print counts all visible tracks whatever overwritePlay says; on screen hidden record staves drop
// out of the count.
int CKMidiStaff::StavesTakingRoom() const {
    if (layout.IsPrint()) return VisibleTrackCount(false);
    return RecordStavesHidden() ? VisibleTrackCount(true) : VisibleTrackCount(false);
}

// Rows that a staff takes on screen, in line spaces; 0 for a missing track or one past the staves
// that take room.
int CKMidiStaff::RowsOnPage(int shownIndex) const {
    const CKScoreTrack* track = VisibleTrack(shownIndex);
    if (track == nullptr || shownIndex >= StavesTakingRoom()) return 0;
    const int scoreStaves = VisibleTrackCount(true);
    const int rows = TrackRows(*track);
    // A shown record staff gets no more room than its score staff, so the pair fills no more
    // than two staves of the song alone.
    if (!RecordStavesShownPaired() || shownIndex < scoreStaves) return rows;
    // Record staves follow the score staves in the same order: with two score staves, index 3
    // pairs with index 1. If they have 20 and 12 rows, the record staff gets 12.
    const CKScoreTrack* recorded = VisibleTrack(shownIndex - scoreStaves);
    return recorded != nullptr ? std::min(rows, TrackRows(*recorded)) : rows;
}

// A system of paired staves is already about twice as tall, so one on the page is enough.
int CKMidiStaff::FewestCourses() const { return RecordStavesShownPaired() ? 1 : 2; }

// Sets line space and height of each shown track for the staff line distance s, working down the
// page since a track's room above depends on the one before it. On screen it also keeps the rows
// and lyric rooms used, which StaffRowsChanged and LyricRoomUnderOctaveLinesChanged compare with
// later. CountCourses calls it repeatedly, and SumSystemHeight must follow it.
void CKMidiStaff::ComputeTrackHeights(int s) {
    const bool print = layout.IsPrint();
    const bool zoomLarge = IsLargeCourseLayout() && View().zoomMode;
    const int thickness = displayMetrics[DisplayMetric::LineThickness];
    const int shown = VisibleTrackCount(false);
    // Print leaves the stored figures alone, so they still describe the last screen sizing.
    if (!print) lyricRoomUnderOctaveLines_.assign(std::max(shown, 0), 0);
    if (!print) rowsAtSizing_.assign(std::max(shown, 0), 0);
    for (int k = 0; k < shown; ++k) {
        CKScoreTrack* track = VisibleTrack(k);
        if (track == nullptr) continue;
        if (!print) rowsAtSizing_[k] = RowsOnPage(k);
        // The four ukulele lines are spread as the line rows of the line-space choice count them.
        const int space = track->flags & CKBaseTrack::kUkuleleTab ? static_cast<int>(s * kUkuleleRows) : s;
        track->lineSpace = static_cast<uint16_t>(std::max(space, 0));
        // A line space of 0 falls back to the height the track had before this call.
        const int ls = track->lineSpace != 0 ? track->lineSpace : track->height;
        const int rows = print ? TrackRows(*track) : RowsOnPage(k);
        int h;
        if (!print && rows == 0) {
            h = 0;
        } else if (!print && zoomLarge) {
            h = ls * rows;
        } else if (!View().courseFit[0]) {
            if (!print) {
                h = ls * rows;
                // Modes 3 and 4 get two more line spaces; mode 2 gets them only on a track without
                // printed lyrics.
                if (layout.noteNameMode == 3 || layout.noteNameMode == 4) h += 2 * ls;
                if (layout.noteNameMode == 2 && !track->printLyrics) h += 2 * ls;
            } else {
                h = (layout.currentSize + thickness) * TrackRows(*track);
            }
        } else if (!print) {
            h = ls * rows;
        } else {
            // Print rows depend on the kind of staff, not on the row preset. A plain staff with
            // line space 10 takes 65 + 40 + 60 = 165, and 207 as the first track, before lyrics
            // and gap.
            h = k == 0 ? kFirstPrintTrackHeader : 0;
            if (track->IsDrumKit()) h += 14 * ls;
            else if (track->flags & CKBaseTrack::kGuitarTab) h += 13 * ls;
            else if (track->flags & CKBaseTrack::kUkuleleTab) h += 11 * ls;
            else h += 65 + 4 * ls + 60;
            if (track->printLyrics && layout.printStyle[PrintStyle::PrintLyrics])
                h += layout.printStyle[PrintStyle::LyricRowHeight];
            h += layout.printStyle[PrintStyle::TrackGap];
        }
        if (!print && h > 0) {
            const CKScoreTrack* above = k > 0 ? VisibleTrack(k - 1) : nullptr;
            track->roomAboveStaff =
                above != nullptr ? RoomAboveClearOfLyrics(*track, *above, layout, ls, fontIncrease[1] != 0) : 0;
            lyricRoomUnderOctaveLines_[k] = HeightClearOfOctaveLines(*track, layout, ls, fontIncrease[1] != 0);
            // The room above adds to the rows, while the lyric clearance is a minimum for the
            // whole row: 110 rows and 6 above give 116, and a clearance of 117 wins.
            h = std::max(h + track->roomAboveStaff, lyricRoomUnderOctaveLines_[k]);
        } else if (!print) {
            // Cleared for staves without a height, so a room from an earlier sizing does not
            // linger.
            track->roomAboveStaff = 0;
        }
        track->height = h;
    }
}

// Works out the rooms again from the present notes and layout and compares them with what
// ComputeTrackHeights stored. True means that the heights no longer match and the view has to be
// sized again.
bool CKMidiStaff::LyricRoomUnderOctaveLinesChanged() const {
    if (layout.IsPrint()) return false;
    const int shown = VisibleTrackCount(false);
    for (int k = 0; k < shown; ++k) {
        const CKScoreTrack* track = VisibleTrack(k);
        if (track == nullptr) continue;
        const int ls = track->GetLineSpace();
        const int room = track->height > 0 ? HeightClearOfOctaveLines(*track, layout, ls, fontIncrease[1] != 0) : 0;
        // A track with no stored figure counts as having had no room.
        const int kept = k < static_cast<int>(lyricRoomUnderOctaveLines_.size()) ? lyricRoomUnderOctaveLines_[k] : 0;
        if (room != kept) return true;
        const CKScoreTrack* above = k > 0 ? VisibleTrack(k - 1) : nullptr;
        const int roomAbove = track->height > 0 && above != nullptr
                                  ? RoomAboveClearOfLyrics(*track, *above, layout, ls, fontIncrease[1] != 0)
                                  : 0;
        if (roomAbove != track->roomAboveStaff) return true;
    }
    return false;
}

bool CKMidiStaff::StaffRowsChanged() const {
    if (layout.IsPrint()) return false;
    const int shown = VisibleTrackCount(false);
    // A changed track count is a change in itself, and this test also keeps the index below within
    // the stored rows.
    if (shown != static_cast<int>(rowsAtSizing_.size())) return true;
    for (int k = 0; k < shown; ++k)
        if (VisibleTrack(k) != nullptr && RowsOnPage(k) != rowsAtSizing_[k]) return true;
    return false;
}

// Must be called after each change of track heights, since the course count and the spare room are
// worked out from this sum.
void CKMidiStaff::SumSystemHeight() {
    int sum = 0;
    const int shown = VisibleTrackCount(false);
    for (int k = 0; k < shown; ++k)
        if (const CKScoreTrack* track = VisibleTrack(k)) sum += track->GetHeight();
    layout.systemHeight = sum;
}

// Sets one of the two course flags and clears the other. Five or more courses on screen count as
// many; print counts as few whatever the number.
bool CKMidiStaff::SetCourseSize(int courses) {
    const bool print = layout.IsPrint();
    bool many = false;
    if (courses > 4 && !print) {
        layout.layoutFlags = (layout.layoutFlags | StaffLayout::kManyCourses) & ~StaffLayout::kFewCourses;
        many = true;
    } else {
        layout.layoutFlags = (layout.layoutFlags | StaffLayout::kFewCourses) & ~StaffLayout::kManyCourses;
    }
    for (int k = 0; k < 3; ++k) layout.pageLeft[k] = displayMetrics[DisplayMetric::PageLeft + k];
    return many;
}

// Loads the view's style into the layout, from the style options on screen and from the print
// style in print. The margins are starting values, as FitLineSpace sets the left one again for a
// normal screen view.
void CKMidiStaff::CopyViewStyle(int keepFonts) {
    const auto& settings = View();
    const bool print = layout.IsPrint();
    // Kept before the mode is overwritten, for the comparison at the end.
    const int previousMode = layout.spacingMode;
    if (!print) {
        layout.spacingMode = layout.IsGradeView() ? 1 : styleOptions[StyleOption::StaffStyle1];
        layout.equalMeasuresPerLine = styleOptions[StyleOption::StaffStyle2];
        layout.noteNameMode = styleOptions[StyleOption::ViewStyle];
        layout.doMode = styleOptions[StyleOption::NoteScale];
        layout.alteredRed = styleOptions[StyleOption::BalanceNote];
        layout.staffStyle1 = styleOptions[StyleOption::StaffStyle1];
        layout.staffStyle2 = styleOptions[StyleOption::StaffStyle2];
        if (layout.gradeViewMode == 0) {
            layout.leftMargin = displayMetrics[DisplayMetric::Indent];
            layout.rightMargin = 0;
        } else {
            layout.leftMargin = 30;
            layout.rightMargin = 230;
        }
        layout.topMargin = settings.pianoTopMargin;
        layout.bottomMargin = 0;
        layout.printTopOffset = 0;
    } else {
        // Copied first, so that switching off the lyrics below changes the layout's copy and
        // leaves the staff's own print style as it was.
        std::copy(std::begin(printStyle), std::end(printStyle), layout.printStyle);
        layout.printFont1 = printFont1;
        layout.printFont2 = printFont2;
        layout.printFontFlag = printFontFlag;
        layout.printFontReserved = printFontReserved;
        // The lyric switch off ("Hide" on the print page): the pages print no lyric row.
        if (printFontFlag == 0) layout.printStyle[PrintStyle::PrintLyrics] = 0;
        layout.noteNameMode = styleOptions[StyleOption::ViewStyle];
        layout.doMode = styleOptions[StyleOption::NoteScale];
        layout.alteredRed = 0;
        layout.spacingMode = printStyle[PrintStyle::StaffStyle1];
        layout.equalMeasuresPerLine = printStyle[PrintStyle::StaffStyle2];
        layout.staffStyle1 = printStyle[PrintStyle::StaffStyle1];
        layout.staffStyle2 = printStyle[PrintStyle::StaffStyle2];
        layout.leftMargin = printStyle[PrintStyle::LeftMargin] + displayMetrics[DisplayMetric::Indent];
        layout.rightMargin = printStyle[PrintStyle::RightMargin];
        layout.topMargin = printStyle[PrintStyle::HeaderHeight];
        layout.bottomMargin = printStyle[PrintStyle::BottomMargin] + 40 + printStyle[PrintStyle::BottomExtra];
        layout.printTopOffset = printStyle[PrintStyle::TopOffset];
    }
    layout.courseLayoutDirty = 1;
    layout.recordTrackCount = recordTrackCount;
    // Clearing the ids makes HasLayoutFonts false until they are filled again. Slot 5 is left
    // alone; it is one of the slots that check does not require.
    if (keepFonts == 0)
        for (int k = 0; k < kFontSlotCount; ++k)
            if (k != 5) layout.fontIds[k] = 0;
    // Widths measured for another spacing mode are no use, so the next arrangement measures again.
    if (layout.spacingMode != previousMode) layout.arrangedSize = 0;
}

// Returns true when the view is not a grade view and the normal sizing should go on, false when
// the sizing has been done here.
bool CKMidiStaff::SizeGradeView(int lineSpaceHint) {
    if (!layout.IsGradeView()) return true;
    // Set before the sizing, which reads the count when courses are not automatic.
    layout.coursesPerPage = 1;
    SizeMetrics(lineSpaceHint, false);
    return false;
}

// Works out how many systems a screen page gets and returns it through courseCount, which is at
// least 1 because SizeLineSpace divides by it. False means that no track is visible.
bool CKMidiStaff::CountCourses(int courses, int fixedCourses, bool many, int* courseCount) {
    const auto& settings = View();
    const bool print = layout.IsPrint();
    courses = std::max(courses, 1);
    *courseCount = courses;
    // FitLineSpace counts the systems itself in these views, so the requested number is passed on
    // as it is.
    if (print || settings.autoCourses) return true;
    const int perLine = kScreenLinesPerSystem;
    layout.tracksPerSystem = VisibleTrackCount(true);
    layout.visibleTrackTotal = VisibleTrackCount(false);
    if (layout.gradeViewMode == 1) layout.tracksPerSystem = layout.visibleTrackTotal = 1;
    if (VisibleTrackCount(false) == 0) return false;
    // A system holds every staff that takes room: with shown paired record staves twice the
    // score staves, so the pair counts as one course rather than halving the line space.
    const int tracksPerSystem = std::max(layout.gradeViewMode == 1 ? 1 : StavesTakingRoom(), 1);
    // Starting guess with twelve line spaces to a course: four courses give 639 / 48 = 13.
    int v = kCourseStartHeight / (courses * perLine);
    int figure;
    if ((settings.zoomMode && many) || fixedCourses) {
        // No search here: the heights are taken at the first guess and the count follows from a
        // set figure.
        ComputeTrackHeights(v);
        SumSystemHeight();
        figure = fixedCourses ? 8 : 4;
    } else {
        const int room = (many ? kManyCoursesHeight : kFewCoursesHeight) - layout.bottomMargin - layout.topMargin;
        // Lowers the line space until the page holds the wanted staves, stopping at 1 so that it
        // ends. With no margins or extra rooms, one staff of 12 rows and four courses start at 13
        // with three systems in 511; at 10 a system is 120 high and four fit.
        for (;; --v) {
            ComputeTrackHeights(v);
            SumSystemHeight();
            layout.coursesPerPage = layout.systemHeight > 0 ? room / layout.systemHeight : 1;
            if (layout.coursesPerPage * tracksPerSystem >= courses || v <= 1) break;
        }
        figure = courses;
    }
    // The figure counts staves, so it is divided by the staves in a system: six courses of paired
    // staves give three systems.
    layout.coursesPerPage = figure / tracksPerSystem;
    if (View().courseFit[0]) {
        layout.coursesPerPage = std::min(layout.coursesPerPage, 10 / tracksPerSystem);
        layout.coursesPerPage =
            std::min(layout.coursesPerPage, (fixedCourses ? courses : many ? 6 : 4) / tracksPerSystem);
    }
    *courseCount = std::max(layout.coursesPerPage, 1);
    return true;
}

// Derives the first line space to try from the height and the number of systems, then leaves it to
// SizeMetrics to step down if it does not fit. courseCount must be at least 1.
void CKMidiStaff::SizeLineSpace(int courseCount, bool many) {
    const auto& settings = View();
    const bool print = layout.IsPrint();
    const int perLine = print ? kPrintLinesPerSystem : kScreenLinesPerSystem;
    const int thickness = displayMetrics[DisplayMetric::LineThickness];
    const int n = courseCount;
    int lineSpace;
    if (!View().courseFit[0]) {
        // With a height of 700, two systems and a thickness of 1, print gives (700 - 4) / 34 = 20.
        if (print) lineSpace = (layout.maxHeight - thickness * n * n) / (n * perLine);
        else lineSpace = (layout.maxHeight - (n - 1) * thickness * n) / (n * perLine);
    } else if (settings.autoCourses || print) {
        // The chosen distance includes the line itself, so the thickness comes off.
        lineSpace = printStyle[PrintStyle::LineSpace] - thickness;
    } else {
        int rows = 0;
        // Adds up the rows of one system. Ukulele rows count 1.8 times, 12 becoming 21, to match
        // the wider line space that ComputeTrackHeights gives them.
        for (int k = 0; k < StavesTakingRoom(); ++k) {
            const CKScoreTrack* track = VisibleTrack(k);
            if (track == nullptr) continue;
            int size = RowsOnPage(k);
            if (track->flags & CKBaseTrack::kUkuleleTab) size = static_cast<int>(size * kUkuleleRows);
            rows += size;
            if (layout.noteNameMode == 4) rows += 2;
            if (layout.noteNameMode == 2 && !track->printLyrics) rows += 2;
        }
        // No rows means nothing to divide by.
        if (rows <= 0) {
            lineSpace = 0;
        } else {
            const int byMax = layout.maxHeight / (n * rows) + (settings.zoomMode && many ? 4 : 0);
            // The smaller of the two heights decides: 700 and 600 for two systems of 24 rows give
            // 14 and 12, so 12 less a thickness of 1 is tried first.
            lineSpace = std::min(layout.viewHeight / (n * rows), byMax) - thickness;
        }
    }
    // Without a page height a single pass at 0 fills the metrics, and SizeMetrics stops there.
    if (layout.maxHeight <= 0) lineSpace = 0;
    SizeMetrics(std::max(lineSpace, 0), many);
}

// Half of the height left free by the systems goes above them: 800 less two systems of 350 and
// margins of 40 leaves 60, so the offset is 30. It needs the final system height and must come
// before SumPageSize, which hands the offset to the tracks.
void CKMidiStaff::CentreSystems() {
    if (!layout.IsPrint())
        centreOffset = (layout.viewHeight - layout.coursesPerPage * layout.systemHeight - layout.bottomMargin -
                        layout.topMargin) / 2;
    else
        centreOffset = 0;
}

// True once all slots other than the optional ones have a font id.
bool CKMidiStaff::HasLayoutFonts() const {
    for (int k = 0; k < kFontSlotCount; ++k)
        if (!kOptionalFontSlot[k] && layout.fontIds[k] == 0) return false;
    return true;
}

// Collects the page totals after the systems are arranged and centred, since it reads both the
// system starts and the centre offset.
void CKMidiStaff::SumPageSize() {
    int parts = 0;
    const int shown = VisibleTrackCount(false);
    for (int k = 0; k < shown; ++k) {
        CKScoreTrack* track = VisibleTrack(k);
        if (track == nullptr) continue;
        // Tracks with a source track are left out of the measure count, but still get the top
        // margin.
        if (track->sourceTrack == nullptr) parts = std::max(parts, static_cast<int>(track->visibleParts.size()));
        track->topMargin = centreOffset;
    }
    layout.visiblePartCount = parts;
    const CKScoreTrack* first = VisibleTrack(0);
    // The first track can stand for all here, as the breaks are entered in all visible tracks
    // alike.
    layout.systemCount = first ? static_cast<int>(first->systemStarts.size()) : 0;
    // Height of all systems under one another with a single pair of margins, not of one page; 0
    // without a track.
    layout.totalHeight =
        first ? layout.systemHeight * layout.systemCount + layout.bottomMargin + layout.topMargin : 0;
    layout.totalWidth = layout.rightMargin + layout.leftMargin + layout.systemWidth;
}
