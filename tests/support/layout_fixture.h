// Hand-built note lines and a ready layout for tests of the horizontal and vertical layout.
#ifndef TESTS_SUPPORT_LAYOUT_FIXTURE_H
#define TESTS_SUPPORT_LAYOUT_FIXTURE_H

#include <memory>
#include <vector>

#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/score_track.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/song_fixture.h"

namespace testsupport {

struct LineShape {
    int offset;         // ticks from the measure start
    int duration;
    int valueCode = 6;
    uint32_t kind = CKScoreNoteLine::kNotes;
};

// Fills the glyph tables from the fixture index.
void LoadFixtureGlyphs();

// Appends lines to one voice of part index p (all parts) and updates the part's line range,
// shortest line and voice count.
void AddLines(CKBaseTrack& track, int p, int voice, const std::vector<LineShape>& lines);

// Every part of the track gets the same lines in voice 0.
void FillAllParts(CKBaseTrack& track, const std::vector<LineShape>& lines);

// Adds a score track with the measures of the song's first track.
CKScoreTrack* AddTrackLike(CKMidiStaff& staff, const CKScoreTrack& model);

// Shows every track, builds the visible parts and sets text sizes so that heights exist.
void ShowAll(CKMidiStaff& staff, int textSize = 18);

// Process-wide values reset, glyph tables and a fake measurer installed for the test, and view
// settings that measure with it.
class LayoutTestScope {
public:
    LayoutTestScope();
    ~LayoutTestScope();
    LayoutTestScope(const LayoutTestScope&) = delete;
    LayoutTestScope& operator=(const LayoutTestScope&) = delete;
    // Points the staff and its tracks, or the list, at view.
    void Use(CKMidiStaff& staff) { staff.UseViewSettings(&view); }
    void Use(NoteItemList& list) { list.viewSettings = &view; }
    FakeMeasurer measurer;
    notarix::ViewSettings view;
};

}  // namespace testsupport

#endif
