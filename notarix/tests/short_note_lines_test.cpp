// Notes too short for the time grid, snapped onto a bar line, stay in the notation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/midi_staff.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// With 256 ticks to the quarter, the grid unit is 32 ticks and a 4/4 bar is 1024.
constexpr int kDivision = 256;
constexpr int kGridUnit = kDivision / 8;  // a 32nd note
constexpr int kBar = 4 * kDivision;

// Ticks count from the start of the song; WriteSong turns them into delta times.
struct Note {
    int tick;
    int duration;
    int key;
};

// A melody of a dotted half note, the given notes around the second bar line, and a closing whole note.
std::string WriteSong(const std::vector<Note>& notes) {
    // The opening note fills ticks 0 to 768 and the closing one 3072 to 4096, which leaves the
    // surroundings of the bar line at 2048 to the caller's notes.
    std::vector<Note> all = {{0, 3 * kDivision, 60}};
    all.insert(all.end(), notes.begin(), notes.end());
    all.push_back({3 * kBar, kBar, 60});
    struct Event {
        int tick;
        bool on;
        int key;
    };
    std::vector<Event> events;
    for (const Note& n : all) {
        events.push_back({n.tick, true, n.key});
        events.push_back({n.tick + n.duration, false, n.key});
    }
    // At one tick note-offs go before note-ons, so a key that ends and is struck again there is
    // not released by its own new note's predecessor.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on;
    });
    SmfBuilder b;
    b.Division(kDivision);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    auto& melody = b.Track().Name("Melody");
    int now = 0;
    for (const Event& e : events) {
        if (e.on) melody.NoteOn(e.tick - now, 0, e.key, 100);
        else melody.NoteOff(e.tick - now, 0, e.key);
        now = e.tick;
    }
    return b.WriteTempFile("short_note_lines");
}

class ShortNoteLinesTest : public MeasuredEngineTest {
protected:
    // The tick and grid length of the line holding each key, after the notation is made.
    std::map<int, std::pair<int, int>> LinesOfKeys(const std::vector<Note>& notes) {
        // Stays empty when the song does not load or shows no track, which the test then reports
        // as lost keys. Otherwise it walks the lines of each voice and keeps the first line found
        // for a key. Only notes from tick 768 up to but not including 3072 count, which leaves out
        // the opening and closing notes.
        std::map<int, std::pair<int, int>> found;
        if (NX_SetMidiFile(U16(WriteSong(notes)).c_str(), 3, false, -1) != 1) return found;
        const CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
        if (track == nullptr) return found;
        for (const auto& lines : track->noteLines)
            for (const auto& line : lines)
                for (int e = 0; e < line->GetNoteCount(); ++e)
                    if (const CKScoreNote* note = track->GetNote(line->GetNoteIndex(e)))
                        if (note->tick >= kBar - kDivision && note->tick < 3 * kBar && !found.count(note->key))
                            found[note->key] = {line->tick, line->duration};
        return found;
    }
};

TEST_F(ShortNoteLinesTest, NotesSnappedOntoABarLineKeepALine) {
    // The bar line is at tick 2048. In the first case key 63 sounds from 2036 to 2048, and both
    // ends lie nearest to grid tick 2048, so snapping alone would leave it no length. In the
    // second it sounds from 2037 to 2052, where both ends again fall on 2048.
    constexpr int bar = 2 * kBar;
    const struct {
        const char* what;
        std::vector<Note> notes;
        std::map<int, int> lineTicks;  // key -> tick of the line holding it
    } cases[] = {
        {"two notes just before the bar join the chord that starts on it",
         {{bar - 12, 12, 63}, {bar - 5, 42, 36}, {bar + 4, 252, 64}},
         {{63, bar}, {36, bar}, {64, bar}}},
        {"a note crossing the bar by a few ticks lasts one grid unit on it",
         {{bar - 11, 15, 63}, {bar + 256, 256, 64}},
         {{63, bar}, {64, bar + 256}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<int, std::pair<int, int>> lines = LinesOfKeys(c.notes);
        for (const auto& [key, tick] : c.lineTicks) {
            const auto line = lines.find(key);
            if (line == lines.end()) {
                ADD_FAILURE() << "key " << key << " lost";
                // A missing key is reported and skipped, so the iterator is not read at the end of
                // the map and the remaining keys are still checked.
                continue;
            }
            EXPECT_EQ(line->second.first, tick) << "key " << key;
            // Snapping may move a note but must not shrink its line below one grid unit, 32 ticks.
            EXPECT_GE(line->second.second, kGridUnit) << "key " << key;
        }
    }
}

}  // namespace
