// An engine with a practice song loaded, recording without its thread so that tests run the
// recorder cycles themselves.
#ifndef NOTARIX_TESTS_RECORDER_FIXTURE_H
#define NOTARIX_TESTS_RECORDER_FIXTURE_H

#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

struct RecordedNote {
    int tick;
    int length;
    int key;
    bool operator==(const RecordedNote& o) const { return tick == o.tick && length == o.length && key == o.key; }
};

struct RecordedEvent {
    int tick;
    int kind;
    int key;
    bool operator==(const RecordedEvent& o) const { return tick == o.tick && kind == o.kind && key == o.key; }
};

inline std::ostream& operator<<(std::ostream& os, const RecordedNote& n) {
    return os << "{" << n.tick << ", " << n.length << ", " << n.key << "}";
}
inline std::ostream& operator<<(std::ostream& os, const RecordedEvent& e) {
    return os << "{" << e.tick << ", " << e.kind << ", " << e.key << "}";
}

class RecorderTest : public EngineTest {
protected:
    static constexpr int kMeasure = 1920;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(NX_Init(), 0);
    }

    // Division 480 at 480000 us per quarter, so that a millisecond is a tick; eight 4/4
    // measures. The melody plays key 60 (measure 0), 72 with velocity 127 (measure 1), then
    // 64, 65, 67, 69, 71, 72 one per measure; the bass plays key 48, then 60, then 43 on.
    // songFile: a tempo text makes the file a song file, where the velocity-127 note is a marker
    // note; elsewhere it is a loud note.
    static std::string WriteSong(bool songFile = false) {
        testsupport::SmfBuilder b;
        b.Division(480);
        auto& conductor = b.Track().Name("Song").Tempo(0, 480000).TimeSignature(0, 4, 2);
        if (songFile) conductor.Text(0, "[tempo signature]");
        auto& melody = b.Track().Name("Melody");
        const int keys[8] = {60, 72, 64, 65, 67, 69, 71, 72};
        for (int i = 0; i < 8; ++i) melody.NoteOn(0, 0, keys[i], i == 1 ? 127 : 100).NoteOff(kMeasure, 0, keys[i]);
        auto& bass = b.Track().Name("Bass");
        for (int i = 0; i < 8; ++i) {
            const int key = i == 0 ? 48 : i == 1 ? 60 : 43;
            bass.NoteOn(0, 1, key, 100).NoteOff(kMeasure, 1, key);
        }
        return b.WriteTempFile("practice_song");
    }

    CNotarix& E() { return *notarix::Engine(); }

    // Practice load with the edit mode set before it.
    void LoadPractice(int mode, bool songFile = false) {
        NX_SetRtEditMode(mode);
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(songFile)).c_str(), 3, true, -1), 1);
    }
    // Plain load of the song (this fixture's by default), then its "Melody" and "Bass" shown and
    // record tracks for the hands of the mode.
    void LoadTwoHands(int mode, const std::string& path = WriteSong()) {
        ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
        NX_SetRtEditMode(mode);
        CKMidiEditor* staff = E().Staff();
        ScopedLock lock(&E().ManagerLock());
        std::vector<int> shown;
        for (const char* name : {"Melody", "Bass"})
            for (size_t i = 0; i < staff->tracks.size(); ++i)
                if (staff->tracks[i]->name.value_or("") == name) shown.push_back(static_cast<int>(i));
        ASSERT_EQ(shown.size(), 2u);
        staff->SetVisibleTracks(shown.data(), 2);
        E().AddRecordTracksForHands(E().Stream());
    }
    // Recording without the thread and without snapping starts to the beat grid.
    void Begin() {
        NX_SetUseQuantizing(false);
        ASSERT_EQ(E().StartRecording(true, 0, false), 1);
    }
    void Cycle(int ms) {
        E().SetSongTime(ms);
        E().RunRecorderCycle();
    }

    // The played notes of the hand's record track (missed reference notes left out).
    std::vector<RecordedNote> Notes(int hand) {
        std::vector<RecordedNote> out;
        if (const CKScoreTrack* t = E().RecordTrack(hand))
            for (const auto& n : t->notes)
                if (n->matchResult != kMatchMissed) out.push_back({n->tick, n->duration, n->key});
        return out;
    }
    std::vector<RecordedEvent> Events(int hand) {
        std::vector<RecordedEvent> out;
        if (const CKScoreTrack* t = E().RecordTrack(hand))
            for (const auto& e : t->events) out.push_back({e->tick, e->kind, e->data1});
        return out;
    }
};

#endif
