/*
 * Exercises a score track together with its staff and view settings. Notes are kept in tick order,
 * note lines refer to notes by index, and parts cover a run of lines through firstLine and
 * lineCount; lists of visible parts and of system starts are built on top. Tests therefore fill
 * the track from the bottom up: parts and notes first, then lines, then the visible list or the
 * systems. Most lookups are also tried outside their range, because some clamp, some return null
 * or -1 and some fall back to another value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace {

class ScoreTrackTest : public ::testing::Test {
protected:
    // The view settings live in the fixture and the track only points to them; VisiblePartLists
    // changes a setting there and expects the next rebuild to follow it.
    void SetUp() override { track.viewSettings = &view; }

    // Appends a part that the track then owns; the returned pointer is only for looking at it or
    // changing it. The index is read before the part is stored, so it equals the part's position.
    // A barFlags value of 1 is what a new part holds anyway.
    CKScorePart* AddPart(int start, int length, uint64_t barFlags = 1) {
        auto* part = new CKScorePart;
        part->track = &track;
        part->index = static_cast<int>(track.parts.size());
        part->startTick = start;
        part->length = length;
        part->barFlags = barFlags;
        track.parts.emplace_back(part);
        return part;
    }

    // Returns the position at which InsertNote placed the note, not a lasting id: a later note
    // with an earlier tick moves it up by one.
    int AddNote(int tick, int key, int duration = 240) {
        auto* note = new CKScoreNote;
        note->tick = tick;
        note->key = static_cast<uint8_t>(key);
        note->duration = duration;
        note->SetPitch(0, 0, 0);
        track.InsertNote(note);
        return note->insertIndex;
    }

    std::vector<uint32_t> LineFlags(int voice) const {
        std::vector<uint32_t> out;
        for (const auto& line : track.noteLines[voice]) out.push_back(line->flags);
        return out;
    }

    notarix::ViewSettings view;
    CKMidiStaff staff;
    // Declared after the settings and the staff it points to, so it is destroyed before them.
    CKScoreTrack track{&staff};
};

TEST_F(ScoreTrackTest, NewTrackStartValues) {
    EXPECT_EQ(track.staff, &staff);
    EXPECT_EQ(track.lineSpace, 10);
    EXPECT_EQ(track.height, 180);
    EXPECT_EQ(track.flags, 0x10000u);
    EXPECT_EQ(track.voice, 0x10220u);
    // -1 stands for "none yet" here; PrintHeightComesFromTheSystem relies on it to get the plain
    // track height.
    EXPECT_EQ(track.curSystem, -1);
    EXPECT_EQ(track.rangeTop, 14);
    EXPECT_EQ(track.rangeBottom, -4);
    EXPECT_EQ(track.textSize, 0);
    EXPECT_EQ(track.visibleEnd, -1);
    EXPECT_EQ(track.visibleLineCount[1], -1);
    EXPECT_EQ(track.eventTag1, -1);
    EXPECT_EQ(track.eventTag2, -1);
    EXPECT_FALSE(track.name.has_value());
    EXPECT_EQ(track.saveBasePositions, 1);
    EXPECT_EQ(track.openMarkerKey, -1);
}

TEST_F(ScoreTrackTest, LineSpaceGeometry) {
    EXPECT_EQ(track.GetLineSpace(), 10);
    EXPECT_EQ(track.GetStemLength(), 35);
    EXPECT_EQ(track.GetLedgerLineWidth(), 15);
    // With no line space of its own the track uses its height, 180, and the stem follows: 3.5 *
    // 180 = 630.
    track.lineSpace = 0;
    EXPECT_EQ(track.GetLineSpace(), 180);
    EXPECT_EQ(track.GetStemLength(), 630);
    track.height = 0x18000;  // read back as signed 16 bits
    EXPECT_EQ(track.GetLineSpace(), -32768);

    // Without a staff the height is -1 and passes through as the line space. Scaling multiplies it
    // like any other value: -1 * 3 = -3.
    CKScoreTrack orphan(nullptr);
    orphan.lineSpace = 0;
    orphan.spaceFactor = 3;
    EXPECT_EQ(orphan.GetLineSpace(), -1);
    EXPECT_EQ(orphan.GetHeight(), -1);
    EXPECT_EQ(orphan.GetScaledLineSpace(), -3);
}

TEST_F(ScoreTrackTest, PrintHeightComesFromTheSystem) {
    // The fraction is cut when read back, so 250.7 becomes 250. Only print layout with a current
    // system uses this list through GetHeight, and an index past its end falls back to the track
    // height.
    track.systemHeights = {250.7f, 300.0f};
    EXPECT_EQ(track.GetHeight(), 180);  // screen
    staff.layout.layoutFlags = StaffLayout::kPrint;
    EXPECT_EQ(track.GetHeight(), 180);  // no current system
    track.curSystem = 0;
    EXPECT_EQ(track.GetHeight(), 250);
    EXPECT_EQ(track.GetSystemHeight(1), 300);
    EXPECT_EQ(track.GetSystemHeight(2), 180);
}

TEST_F(ScoreTrackTest, TracksHeightSumsTheShownTracks) {
    CKMidiStaff shown;
    for (int height : {100, 200}) {
        shown.tracks.emplace_back(new CKScoreTrack(&shown));
        shown.tracks.back()->height = height;
    }
    // The argument counts entries of this list, not tracks: one entry is track 1 with 200, three
    // add track 0 with 100. Entry 7 names no track and adds nothing.
    shown.auxList = {1, 7, 0};
    const CKScoreTrack& first = *shown.tracks[0];
    EXPECT_EQ(first.GetTracksHeight(1), 200);
    EXPECT_EQ(first.GetTracksHeight(3), 300);
    EXPECT_EQ(first.GetTracksHeight(0), 0);
    EXPECT_EQ(CKScoreTrack(nullptr).GetTracksHeight(2), -1);
}

TEST_F(ScoreTrackTest, PartsClampWhileNotesAndLinesReturnNull) {
    EXPECT_EQ(track.GetPart(0), nullptr);
    EXPECT_EQ(track.GetVisiblePart(0), nullptr);
    CKScorePart* first = AddPart(0, 1920);
    AddPart(1920, 1920);
    CKScorePart* last = AddPart(3840, 1920);
    EXPECT_EQ(track.GetPart(-5), first);
    EXPECT_EQ(track.GetPart(999), last);
    EXPECT_EQ(track.GetNote(999), nullptr);
    EXPECT_EQ(track.GetNote(-1), nullptr);
    EXPECT_EQ(track.GetNoteLine(0, 0), nullptr);
    EXPECT_EQ(track.GetNoteLine(0, 2), nullptr);
    // GetVisiblePart reads the list built here; before that there is nothing to clamp to, and it
    // returns null.
    track.BuildVisiblePartList(true);
    EXPECT_EQ(track.GetVisiblePart(-1), first);
    EXPECT_EQ(track.GetVisiblePart(7), last);
}

TEST_F(ScoreTrackTest, NotesKeepTickOrderAndArrivalOrder) {
    EXPECT_EQ(AddNote(480, 60), 0);
    // The earlier tick goes in front, so the first note moves to index 1. Later notes at 480 go
    // behind those already there, which gives 2 and 3.
    EXPECT_EQ(AddNote(0, 62), 0);
    EXPECT_EQ(AddNote(480, 64), 2);
    EXPECT_EQ(AddNote(480, 67), 3);
    std::vector<int> keys;
    for (const auto& note : track.notes) keys.push_back(note->key);
    EXPECT_EQ(keys, (std::vector<int>{62, 60, 64, 67}));
    track.RemoveNote(1);
    // An index past the end is ignored, unlike RemoveEntry on a note line, which clamps to the
    // last entry.
    track.RemoveNote(17);
    EXPECT_EQ(track.notes.size(), 3u);
    EXPECT_EQ(track.GetNote(1)->key, 64);
}

TEST_F(ScoreTrackTest, RemoveNoteLineMendsTies) {
    struct Case {
        std::vector<uint32_t> flags;
        int removed;
        std::vector<uint32_t> after;
    };
    // In these flags 0x3000 opens a chain of ties, 0x5000 continues it and 0x9000 closes it.
    // Removing an end passes its role to the neighbour, so 0x5000 becomes 0x3000 or 0x9000. When a
    // single line is left there is nothing to tie, and its flags drop to 0.
    const Case cases[] = {
        {{0x3000, 0x9000}, 0, {0x0}},                       // start of a 2-chain
        {{0x3000, 0x5000, 0x9000}, 0, {0x3000, 0x9000}},    // start of a 3-chain
        {{0x3000, 0x5000, 0x9000}, 1, {0x3000, 0x9000}},    // middle: nothing changes
        {{0x3000, 0x5000, 0x9000}, 2, {0x3000, 0x9000}},    // end of a 3-chain
        {{0x3000, 0x9000}, 1, {0x0}},                       // end of a 2-chain
        {{0x3000, 0x9000}, 5, {0x3000, 0x9000}},            // out of range
    };
    for (const Case& c : cases) {
        track.ClearNoteLines();
        // Position -1 appends, so the lines end up in the order of the flags listed in the case.
        for (uint32_t f : c.flags) track.InsertEmptyNoteLine(0, -1)->flags = f;
        track.RemoveNoteLine(0, c.removed);
        EXPECT_EQ(LineFlags(0), c.after) << "removed " << c.removed;
    }
}

TEST_F(ScoreTrackTest, NoteLinesTakeTheNote) {
    const int low = AddNote(0, 60, 240);
    // Same tick, so this note goes behind the first and the index in low stays valid.
    const int high = AddNote(0, 72, 480);
    track.notes[high]->lyricLink = 1;
    track.notes[high]->lyricIndex = 9;
    // Arguments are tick, note index, voice and position, where -1 appends and 0 puts the line in
    // front.
    CKScoreNoteLine* line = track.CreateNoteLine(0, low, 0, -1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, CKScoreNoteLine::kNotes);
    EXPECT_EQ(line->duration, 240);
    EXPECT_EQ(line->stemDir, 1);
    EXPECT_EQ(line->stemDir2, 1);
    EXPECT_EQ(line->hasLyric, 0);
    track.AddNoteToLine(line, high);
    EXPECT_EQ(line->duration, 480);
    EXPECT_EQ(line->hasLyric, 1);
    EXPECT_EQ(line->lyric, 0);  // only hymn voices keep the syllable on the line
    // Entries are sorted by key, so 72 comes after 60.
    EXPECT_EQ(line->GetNoteIndex(1), high);
    CKScoreNoteLine* front = track.CreateNoteLine(0, low, 0, 0);
    EXPECT_EQ(track.GetNoteLine(0, 0), front);
    // No line is made for a note index that does not exist.
    EXPECT_EQ(track.CreateNoteLine(0, 99, 0, -1), nullptr);
}

TEST_F(ScoreTrackTest, DrumLinesAdmitOneNotePerRestrictedGroup) {
    track.flags = CKBaseTrack::kDrumKit;
    auto drumNote = [&](int group, int head) {
        const int index = AddNote(0, 42);
        track.notes[index]->drumGroup = group;
        track.notes[index]->drumHead = head;
        return index;
    };
    struct Case {
        int existingGroup;
        int group;
        int head;
        bool admitted;
        int entriesAfter;
    };
    // Groups 29 to 31 are restricted. A second note of the same group is refused unless its head
    // is exempt, and that depends on the group: head 15 passes in 29 but not in 31. Group 31
    // replaces a 29 already there, while a 29 cannot join a 31. Groups outside the range mix
    // freely.
    const Case cases[] = {
        {29, 29, 13, false, 1}, {29, 29, 15, true, 1}, {30, 30, 20, true, 1}, {31, 31, 16, true, 1},
        {31, 31, 15, false, 1}, {29, 31, 13, true, 0}, {31, 29, 13, false, 1}, {29, 28, 0, true, 1},
        {12, 29, 13, true, 1},
    };
    for (const Case& c : cases) {
        // Lines hold note indexes, so both lists are emptied before each case and the indexes
        // start again from 0.
        track.ClearNotes();
        track.ClearNoteLines();
        CKScoreNoteLine* line = track.CreateNoteLine(0, drumNote(c.existingGroup, 1), 0, -1);
        const int candidate = drumNote(c.group, c.head);
        EXPECT_EQ(track.CanJoinDrumLine(line, track.GetNote(candidate)), c.admitted)
            << c.existingGroup << " " << c.group << " " << c.head;
        // CanJoinDrumLine is more than a question: when 31 meets 29 it takes the old entry out of
        // the line, so calling it twice or only to test can change the score.
        EXPECT_EQ(line->GetNoteCount(), c.entriesAfter);
    }
    // Without the drum kit flag the rule is off, and two notes of group 29 share a line.
    track.flags = 0;
    CKScoreNoteLine* line = track.CreateNoteLine(0, drumNote(29, 1), 0, -1);
    EXPECT_TRUE(track.CanJoinDrumLine(line, track.GetNote(drumNote(29, 1))));
}

TEST_F(ScoreTrackTest, DrumKitLinesSortByPosition) {
    // Must be set before the line is created, because the sort key is stored with the entry at
    // that moment: the staff position -3 instead of the key 60.
    track.flags = CKBaseTrack::kDrumKit;
    const int index = AddNote(0, 60);
    track.notes[index]->position = -3;
    CKScoreNoteLine* line = track.CreateNoteLine(0, index, 0, -1);
    EXPECT_EQ(line->entries[0].pitchKey, -3);
}

// Only the full rebuild resets the staff's layout count and lyric row count.
TEST_F(ScoreTrackTest, FullVisiblePartRebuildResetsTheStaffCounts) {
    AddPart(0, 1920);
    for (bool onlySounding : {true, false}) {
        // Set again on each pass to values that neither rebuild produces, so a reset can be told
        // from a field left alone.
        staff.layoutCount = 5;
        staff.lyricRowCount = 3;
        track.BuildVisiblePartList(onlySounding);
        EXPECT_EQ(staff.layoutCount, onlySounding ? 5 : 0) << onlySounding;
        EXPECT_EQ(staff.lyricRowCount, onlySounding ? 3 : 1) << onlySounding;
    }
}

TEST_F(ScoreTrackTest, VisiblePartLists) {
    CKScorePart* a = AddPart(0, 1920);
    CKScorePart* b = AddPart(1920, 1920, 0x2000000);
    CKScorePart* c = AddPart(3840, 1920);
    track.BuildVisiblePartList(true);
    EXPECT_EQ(a->visibleIndex, 0);
    EXPECT_EQ(b->visibleIndex, -1);
    EXPECT_EQ(c->visibleIndex, 1);
    // The list maps a visible position to a part index, and visibleIndex is the way back: part 2
    // sits at position 1. Parts left out get -1.
    EXPECT_EQ(track.visibleParts, (std::vector<int32_t>{0, 2}));

    track.BuildVisiblePartList(false);
    EXPECT_EQ(b->visibleIndex, 1);
    EXPECT_EQ(track.visibleParts, (std::vector<int32_t>{0, 1, 2}));

    // With trailing silent parts dropped, silent parts before the music stay.
    CKScorePart* d = AddPart(5760, 1920, 0x4000000);
    // Parts a and d now carry the same flag, but only d is dropped, since nothing that sounds
    // comes after it.
    a->barFlags = 0x4000000;
    view.lastSleepPartDelete = true;
    track.BuildVisiblePartList(false);
    EXPECT_EQ(a->visibleIndex, 0);
    EXPECT_EQ(b->visibleIndex, 1);
    EXPECT_EQ(c->visibleIndex, 2);
    EXPECT_EQ(d->visibleIndex, -1);
}

TEST_F(ScoreTrackTest, EventRange) {
    track.UpdateEventRange(-1);
    EXPECT_EQ(std::vector<int32_t>(track.eventRange, track.eventRange + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    for (int tick : {0, 960}) {
        CKScoreEvent event;
        event.tick = tick;
        track.events.push_back(event);
    }
    // -1 takes the end from the events, here 960. Any other value, as in the last call, replaces
    // the end, and with no events the whole range is 0.
    track.UpdateEventRange(-1);
    EXPECT_EQ(std::vector<int32_t>(track.eventRange, track.eventRange + 4), (std::vector<int32_t>{0, 960, 0, 960}));
    track.UpdateEventRange(1500);
    EXPECT_EQ(track.eventRange[1], 1500);
}

TEST_F(ScoreTrackTest, Name) {
    track.SetName("Piano");
    EXPECT_EQ(track.name.value_or(""), "Piano");
    track.SetName(nullptr);
    EXPECT_FALSE(track.name.has_value());
}

TEST_F(ScoreTrackTest, PartsByTick) {
    for (int k = 0; k < 5; ++k) AddPart(1920 * k, 1920);
    struct Case {
        int tick;
        int part;
    };
    // A part includes its start tick but not its end, so 1919 is in part 0 and 1920 in part 1.
    // Ticks past the last part, such as 50000, still give the last part.
    const Case cases[] = {{0, 0}, {1919, 0}, {1920, 1}, {7679, 3}, {7680, 4}, {9599, 4}, {50000, 4}};
    for (const Case& c : cases) {
        int index = -2;
        CKScorePart* part = track.GetPartAtTick(c.tick, &index, true);
        ASSERT_NE(part, nullptr) << c.tick;
        EXPECT_EQ(index, c.part) << c.tick;
        EXPECT_EQ(part, track.parts[c.part].get());
    }
    int lo = 0;
    // Before the first part there is no such fallback, and the result is -1.
    EXPECT_EQ(track.FindPartByTick(-1, &lo, true), -1);
}

TEST_F(ScoreTrackTest, TickInAHiddenPartEndsTheSearch) {
    // Parts 2 and 3 carry the flag that keeps them out of the visible list, so the list is 0, 1,
    // 4, 5.
    for (int k = 0; k < 6; ++k) AddPart(1920 * k, 1920, k == 2 || k == 3 ? 0x2000000 : 1);
    track.BuildVisiblePartList(true);
    for (int tick : {1920 * 2, 1920 * 3 + 5}) {
        int lo = 0;
        // With false the search runs over visible parts and returns a visible position. A tick
        // inside a hidden part yields -1 rather than the nearest visible part.
        EXPECT_EQ(track.FindPartByTick(tick, &lo, false), -1) << tick;
    }
    int lo = 0;
    EXPECT_EQ(track.FindPartByTick(1920 * 4 + 1, &lo, false), 2);  // visible index of part 4
}

TEST_F(ScoreTrackTest, Systems) {
    for (int k = 0; k < 6; ++k) AddPart(1920 * k, 1920);
    track.BuildVisiblePartList(true);
    EXPECT_EQ(track.GetSystemStart(0), 0);  // empty list
    EXPECT_EQ(track.AddSystemStart(3), 0);
    EXPECT_EQ(track.AddSystemStart(0), 0);
    EXPECT_EQ(track.AddSystemStart(5), 2);
    // Starts stay sorted whatever order they arrive in, and the return value is the position
    // taken. The six parts now form systems 0-2, 3-4 and 5.
    EXPECT_EQ(track.systemStarts, (std::vector<int32_t>{0, 3, 5}));
    EXPECT_EQ(track.GetSystemStart(1), 3);
    // One past the last system gives the part count, so two neighbouring starts bound any system,
    // the last one included.
    EXPECT_EQ(track.GetSystemStart(3), 6);
    EXPECT_EQ(track.GetSystemStart(-1), 0);
    EXPECT_EQ(track.GetSystemStartPart(4), 3);
    EXPECT_EQ(track.GetSystemEndPart(1), 2);
    // For an inner system this is its last part, 2 for part 1; in the last system it is the part
    // count, 6.
    EXPECT_EQ(track.GetSystemEndPart(5), 6);
    EXPECT_EQ(track.GetSystemOfPart(4), 1);
    EXPECT_EQ(track.GetSystemOfPart(5), 2);
    int first = -1;
    int next = -1;
    track.GetSystemPartRange(2, &first, &next);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(next, 6);
    track.systemTops = {0, 300, 600};
    // The result is the number of tops above y: only 0 lies above 250, while all three lie above
    // 601.
    EXPECT_EQ(track.GetSystemAtY(250), 1);
    EXPECT_EQ(track.GetSystemAtY(601), 3);
    EXPECT_EQ(track.GetSystemTop(2), 600);
    EXPECT_EQ(track.GetSystemTop(3), 0);
    for (int k = 0; k < 6; ++k) track.parts[k]->width = 100 + k;
    // Both ends count, parts 4 and 5, unlike GetSystemPartRange, whose second value is one past
    // the last part.
    EXPECT_EQ(track.GetPartsWidth(4, 5), 104 + 105);
}

TEST_F(ScoreTrackTest, NoteLinesByTimeAndIndex) {
    AddPart(0, 1920);
    AddPart(1920, 1920);
    for (int tick : {0, 480, 960, 1920}) {
        CKScoreNoteLine* line = track.InsertEmptyNoteLine(0, -1);
        line->tick = tick;
        line->duration = tick == 480 ? 240 : 480;
    }
    track.parts[0]->firstLine[0] = 0;
    track.parts[0]->lineCount[0] = 3;
    track.parts[1]->firstLine[0] = 3;
    track.parts[1]->lineCount[0] = 1;
    EXPECT_EQ(track.FindNoteLineAtTime(500, 0, false), 1);
    EXPECT_EQ(track.FindNoteLineAtTime(800, 0, false), -1);  // gap after a short line
    EXPECT_EQ(track.FindNoteLineAtTime(2000, 0, false), 3);
    EXPECT_EQ(track.FindPartOfNoteLine(0, 2, true), 0);
    EXPECT_EQ(track.FindPartOfNoteLine(0, 3, true), 1);
    EXPECT_EQ(track.FindPartOfNoteLine(0, 4, true), -1);
    EXPECT_EQ(track.FindPartOfNoteLine(1, 0, true), -1);
}

TEST_F(ScoreTrackTest, DottedValues) {
    CKScoreNoteLine line;
    for (int code = 0; code <= 12; ++code) {
        line.valueCode = static_cast<uint16_t>(code);
        // Codes 5 and 8 are double dotted and count as dotted too, so code that must tell the two
        // apart has to ask IsDoubleDotted as well. At 120 ticks per quarter, code 4 is 90 (1.5 *
        // 60) and code 5 is 105 (1.75 * 60).
        const bool dotted = code == 2 || code == 4 || code == 5 || code == 7 || code == 8 || code == 10 || code == 12;
        EXPECT_EQ(CKBaseTrack::IsDotted(&line), dotted) << code;
        EXPECT_EQ(CKBaseTrack::IsDoubleDotted(&line), code == 5 || code == 8) << code;
    }
    EXPECT_FALSE(CKBaseTrack::IsDotted(nullptr));
}

TEST_F(ScoreTrackTest, MarkerKeys) {
    track.markerRanges.push_back(MarkerRange{100, 200, 5});
    track.markerRanges.push_back(MarkerRange{150, 300, 7});
    // The end tick belongs to a range, and where two overlap the one added first wins: 200 lies in
    // both and gives 5.
    EXPECT_EQ(track.GetMarkerKeyAtTick(200), 5);
    EXPECT_EQ(track.GetMarkerKeyAtTick(250), 7);
    EXPECT_EQ(track.GetMarkerKeyAtTick(99), -1);
}

TEST_F(ScoreTrackTest, PlayedTicksMapBetweenNotatedLines) {
    AddPart(0, 1920);
    // Notated at 0 and 480; played at 10 and 500.
    const int first = AddNote(10, 60);
    const int second = AddNote(500, 62);
    track.CreateNoteLine(0, first, 0, -1);
    track.CreateNoteLine(480, second, 0, -1);
    track.parts[0]->lineCount[0] = 2;
    // 255 lies halfway between the played ticks 10 and 500 (245 of 490), so it maps halfway
    // between the notated 0 and 480. Outside the played range the tick comes back unchanged.
    EXPECT_EQ(track.MapPlayTick(0, 255), 240);
    EXPECT_EQ(track.MapPlayTick(0, 10), 0);
    EXPECT_EQ(track.MapPlayTick(0, 5), 5);      // before every line
    EXPECT_EQ(track.MapPlayTick(0, 900), 900);  // after the last line
}

TEST_F(ScoreTrackTest, HymnVoices) {
    // The voice bits alone are not enough; the staff's hymn fields must be set too, and the tab
    // flag cancels the result.
    track.voice = 0x10;
    EXPECT_FALSE(track.IsHymnUpperVoice());
    staff.hymnOn = 1;
    staff.hymnVoice = 1;
    EXPECT_TRUE(track.IsHymnUpperVoice());
    EXPECT_FALSE(track.IsHymnLowerVoice());
    track.flags = CKBaseTrack::kGuitarTab;
    EXPECT_FALSE(track.IsHymnUpperVoice());
    EXPECT_FALSE(staff.IsHymnLayout());
    // The staff's own answer depends on hymnKind and not on the track, whose tab flag is still set
    // here.
    staff.hymnKind = 2;
    EXPECT_TRUE(staff.IsHymnLayout());
}

// A hairpin end written more than 10 ticks before the note it was moved onto closes on the
// line before that note, in that line's measure.
TEST_F(ScoreTrackTest, NextMarkedLineFallsBackWhenTheMarkLiesEarly) {
    constexpr uint32_t kCrescendoStart = 0x1;
    constexpr uint32_t kCrescendoEnd = 0x2;
    const struct {
        int endTick;
        int lineTick;
        int partIndex;
    } cases[] = {{480, 480, 1}, {475, 480, 1}, {470, 480, 1}, {469, 240, 0}, {400, 240, 0}};
    for (const auto& c : cases) {
        // Attaching moves marks, so each case gets a staff and track of its own.
        CKMidiStaff songStaff;
        CKScoreTrack song{&songStaff};
        for (int start : {0, 480}) {
            auto* part = new CKScorePart;
            part->track = &song;
            part->index = static_cast<int>(song.parts.size());
            part->startTick = start;
            part->length = 480;
            part->firstLine[0] = start / 240;
            part->lineCount[0] = 2;
            song.parts.emplace_back(part);
        }
        for (int tick : {0, 240, 480, 720}) {
            auto* note = new CKScoreNote;
            note->tick = tick;
            note->key = 60;
            note->duration = 240;
            note->SetPitch(0, 0, 0);
            song.InsertNote(note);
            song.CreateNoteLine(tick, note->insertIndex, 0, -1);
        }
        song.AddMark(0, 0, kCrescendoStart, 0, 0, 0);
        song.AddMark(c.endTick, 0, kCrescendoEnd, 0, 0, 0);
        // Runs after both marks and all lines are in place, since the search below looks for marks
        // on lines.
        song.AttachMarksToNotes();
        const CKScorePart* endPart = nullptr;
        const CKScoreNoteLine* end = song.FindNextNoteLine(0, 0, kCrescendoEnd, 0, &endPart);
        ASSERT_NE(end, nullptr) << c.endTick;
        EXPECT_EQ(end->tick, c.lineTick) << c.endTick;
        EXPECT_EQ(endPart, song.GetPart(c.partIndex)) << c.endTick;
    }
}

}  // namespace
