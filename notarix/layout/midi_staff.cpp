// Layout: the score object: print style and fonts, style options, shown tracks and the grade view.
#include "layout/midi_staff.h"

#include <algorithm>
#include <cstring>

#include "layout/mng_part_len.h"
#include "midi/mng_lude.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

constexpr int32_t kDefaultDisplayMetrics[kDisplayMetricCount] = {
    0, 14, 0, 1, 1, 4, 5, 4, 5, 0, 2, 8, 0, 100, 10, 30, 0, 0, 2, 0, 0, 0,
    0, 0, 0, 8, 36, 0, 0, 1, 10, 0, 0, 0, 0x464691, 1, 4, 1, 30, 8, 0, 0x808080, 5, 10};

// Entries are read by position through the PrintStyle indexes, so a value inserted in the middle
// shifts the meaning of those after it. A list shorter than kPrintStyleCount still compiles and
// leaves zeros at the end.
constexpr int32_t kDefaultPrintStyle[kPrintStyleCount] = {
    -1, 0, 1, 1, 0, 0, 1, 100, 90, 60, 80, 0, 0, 19, 19, 10, 0, 0, 0, 0, 120, 120, 40, 280, 19, 19, 35, 35, 0, 3};

constexpr char kPrintFace[] = "MS Gothic";

// The face is cleared first so that no bytes of an earlier, longer name stay behind the new one.
// The copy takes 10 bytes, nine characters and the terminator, which the face array must have room
// for.
void SetPrintFace(PrintFontSetting& font, int increase) {
    std::memset(font.face, 0, sizeof font.face);
    std::memcpy(font.face, kPrintFace, sizeof kPrintFace);
    font.increase = increase;
    std::fill(std::begin(font.attributes), std::end(font.attributes), 0);
}

}  // namespace

// Slots are compared by address and not dereferenced; one that points at a track of another owner
// is left alone. It has to run while tracks still holds its objects, since afterwards there is
// nothing to match against.
void CKMidiStaff::ForgetCurrentTracks() {
    for (CKScoreTrack*& slot : currentTracks)
        for (const auto& track : tracks)
            if (slot == track.get()) slot = nullptr;
}

CKMidiStaff::CKMidiStaff() {
    std::copy(std::begin(kDefaultDisplayMetrics), std::end(kDefaultDisplayMetrics), displayMetrics);
    ResetPrintStyle();
    SetPrintFontSize(1, 0, 0);
    partLen = std::make_unique<CKMngPartLen>(this);
    ResetLayout();
}

CKMidiStaff::~CKMidiStaff() {
    ForgetCurrentTracks();
    FreeMusicFontNames();
}

void CKMidiStaff::UseViewSettings(const notarix::ViewSettings* settings) {
    viewSettings = settings;
    for (const auto& track : tracks)
        if (track) track->viewSettings = settings;
}

void CKMidiStaff::ResetPrintStyle() {
    std::copy(std::begin(kDefaultPrintStyle), std::end(kDefaultPrintStyle), printStyle);
}

// The second font's increase comes before the first's: a call with (1, 2, 5) gives printFont1 an
// increase of 5 and printFont2 an increase of 2.
void CKMidiStaff::SetPrintFontSize(int flag, int increase2, int increase1) {
    SetPrintFace(printFont1, increase1);
    SetPrintFace(printFont2, increase2);
    printFontFlag = flag;
    printFontReserved = 1;
}

// The view style and note scale go into both the live options and the remembered ones, while the
// two staff styles go to printStyle only. The remembered staff style therefore keeps its value
// here. Only a reflowFlag of exactly 1 turns reflow on; 2 stores 0.
void CKMidiStaff::SetPrintLayout(int viewStyle, int noteScale, int staffStyle1, int reflowFlag, int staffStyle2,
                                 int noRangeSplit) {
    styleOptions[StyleOption::ViewStyle] = layout.rememberedStyle[StyleOption::ViewStyle] = viewStyle;
    styleOptions[StyleOption::NoteScale] = layout.rememberedStyle[StyleOption::NoteScale] = noteScale;
    styleOptions[StyleOption::BalanceNote] = layout.rememberedStyle[StyleOption::BalanceNote] = 0;
    if (staffStyle1 != layout.rememberedStyle[StyleOption::StaffStyle1]) layout.referenceLineSpace = 0;
    printStyle[PrintStyle::StaffStyle1] = staffStyle1;
    printStyle[PrintStyle::StaffStyle2] = staffStyle2;
    printStyle[PrintStyle::PrintLyrics] = printStyle[PrintStyle::Entry6] = 1;
    printStyle[PrintStyle::FineCount] = 0;
    printStyle[PrintStyle::NoRangeSplit] = noRangeSplit;
    printStyle[PrintStyle::Reflow] = reflowFlag == 1 ? 1 : 0;
}

void CKMidiStaff::ResetPrintOrigin() {
    layout.printStyle[PrintStyle::HeaderHeight] = printStyle[PrintStyle::HeaderHeight];
    layout.topMargin = printStyle[PrintStyle::HeaderHeight];
}

void CKMidiStaff::SetStyleOptions(int viewStyle, int noteScale, int balanceNote, int staffStyle1,
                                  int staffStyle2) {
    // This test must come before the copy into rememberedStyle below; after it the two values
    // would be equal and a changed staff style would keep the old reference line space.
    if (staffStyle1 != layout.rememberedStyle[StyleOption::StaffStyle1]) layout.referenceLineSpace = 0;
    const int values[5] = {viewStyle, noteScale, balanceNote, staffStyle1, staffStyle2};
    std::copy(std::begin(values), std::end(values), styleOptions);
    std::copy(std::begin(values), std::end(values), layout.rememberedStyle);
}

// An id outside the listed ones shares code 1 with 1042, so 1031 also gives 1.
int CKMidiStaff::LanguageTrackCode(int languageId) {
    switch (languageId) {
        case 1042: return 1;
        case 1041: return 2;
        case 1033: return 3;
        case 2052: return 4;
        default: return 1;
    }
}

void CKMidiStaff::ApplyLanguageToTracks() {
    const int code = LanguageTrackCode(languageId);
    for (const auto& track : tracks)
        if (track) track->languageCode = code;
}

void CKMidiStaff::MarkAllNotShown() {
    for (const auto& track : tracks) {
        if (!track) continue;
        track->shown = 0;
        track->curSystem = -1;
    }
}

// A list with a positive count shows those tracks, and a null list with count -1 shows them all;
// other combinations leave nothing shown yet still return 1. Out-of-range indices are dropped and
// duplicates kept: with 4 tracks, {2, 2, 9} lists track 2 twice.
int CKMidiStaff::SetVisibleTracks(const int* indices, int count) {
    auxList.clear();
    staffJoins = StaffJoins();
    // The old list and joins are already cleared, so a staff without tracks also ends with nothing
    // shown.
    if (tracks.empty()) return 0;
    const int n = static_cast<int>(tracks.size());
    if (indices != nullptr && count > 0) {
        for (int k = 0; k < count; ++k)
            if (indices[k] >= 0 && indices[k] < n) auxList.push_back(indices[k]);
    } else if (indices == nullptr && count == -1) {
        for (int k = 0; k < n; ++k) auxList.push_back(k);
    }
    MarkAllNotShown();
    // Indices were checked for range but not for empty slots, hence the pointer test before
    // marking.
    for (int index : auxList) {
        BuildWaitingCopy(TrackAt(index));
        if (CKScoreTrack* track = TrackAt(index)) track->shown = 1;
    }
    return 1;
}

int CKMidiStaff::ShowTrack(int i) {
    CKScoreTrack* track = TrackAt(i);
    if (track == nullptr || std::find(auxList.begin(), auxList.end(), i) != auxList.end()) return 0;
    BuildWaitingCopy(TrackAt(i));
    auxList.push_back(i);
    track->shown = 1;
    track->curSystem = -1;
    return 1;
}

// The first pass shows every track with the kRap1 bit; only if there is none does the second show
// the first track without voice bit 0x4. Voices 0x4, 0x0, 0x8 show index 2 alone; without the last
// track, index 1.
int CKMidiStaff::SelectDefaultTracks() {
    auxList.clear();
    staffJoins = StaffJoins();
    if (tracks.empty()) return 0;
    MarkAllNotShown();
    for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
        if (tracks[i] && (tracks[i]->voice & kRap1)) {
            BuildWaitingCopy(TrackAt(i));
            auxList.push_back(i);
            tracks[i]->shown = 1;
        }
    }
    if (!auxList.empty()) return 1;
    for (int i = 0; i < static_cast<int>(tracks.size()); ++i) {
        if (tracks[i] && !(tracks[i]->voice & 0x4)) {
            BuildWaitingCopy(TrackAt(i));
            auxList.push_back(i);
            tracks[i]->shown = 1;
            return 1;
        }
    }
    return 0;
}

// With overwritePlay on, the paired count is half the list, rounded down: 6 shown tracks give 3.
int CKMidiStaff::VisibleTrackCount(bool pairedHalf) const {
    const int n = static_cast<int>(auxList.size());
    return pairedHalf && overwritePlay != 0 ? n / 2 : n;
}

// Takes a position in the shown list, not a track index: with auxList {4, 1}, position 0 returns
// track 4. Reading position 0 or 1 also overwrites that current-track slot, though the method is
// const; an out-of-range position leaves the slots as they were.
CKScoreTrack* CKMidiStaff::VisibleTrack(int i) const {
    if (i < 0 || i >= static_cast<int>(auxList.size())) return nullptr;
    CKScoreTrack* track = TrackAt(auxList[i]);
    if (i < 2) currentTracks[i] = track;
    return track;
}

bool CKMidiStaff::IsLargeCourseLayout() const {
    return (layout.layoutFlags & StaffLayout::kScreen) && (layout.layoutFlags & StaffLayout::kManyCourses);
}

// Created on the first request and owned by the song data, so the pointer must not be kept beyond
// that song.
CKMngLude* CKMidiStaff::GetLudeManager() {
    if (!scoreData) return nullptr;
    if (!scoreData->ludes) scoreData->ludes = std::make_unique<CKMngLude>(scoreData.get());
    return scoreData->ludes.get();
}

const TickSpacing* CKMidiStaff::Spacing() const { return partLen.get(); }

// Returns the width, or -1 when the arrangement fails, in which case result is not written. The
// two layout fields are set either way.
int CKMidiStaff::ArrangeGradeView(void* lists, int* result) {
    layout.arrangedSize = 0;
    layout.spacingMode = 1;
    if (partLen && partLen->Arrange(lists)) {
        const int width = partLen->GradeViewWidth();
        if (result) *result = width;
        return width;
    }
    return -1;
}

void CKMidiStaff::CollectGradeParts(int count, const int32_t* grades) {
    for (int i = 0; i < VisibleTrackCount(false); ++i)
        if (CKScoreTrack* track = VisibleTrack(i)) track->BuildGradeLists(grades, count);
}

int CKMidiStaff::LoadMusicFont() { return LoadGlyphIndex(View(), &musicFont) ? 1 : 0; }

int CKMidiStaff::FreeMusicFontNames() { return musicFont.FreeMusicFontNames(); }

// Works on the second shown track only. The guitar flag is tested first, so a track with both
// flags gets guitar frets; 1 means frets were assigned.
int CKMidiStaff::UpdateTabTrack() {
    if (VisibleTrackCount(false) < 2) return 0;
    CKScoreTrack* second = VisibleTrack(1);
    if (second == nullptr) return 0;
    if (second->flags & CKBaseTrack::kGuitarTab) second->AssignGuitarTabFrets();
    else if (second->flags & CKBaseTrack::kUkuleleTab) second->AssignUkuleleTabFrets();
    else return 0;
    return 1;
}
