/*
 * Turns the loaded song's tracks into a list of staves to print: PianoStaves picks at most two,
 * AllNoteTracks takes each note track, and ShownStaves reads back what the engine displays. The
 * two planners share the note-track test and the middle-C test for clefs, and they change nothing
 * in the engine. A null Staff() gives an empty result in all three.
 */
#include "tools/nxprint/staff_choice.h"

#include <algorithm>

#include "engine/hand_tracks.h"
#include "engine/midi_editor.h"
#include "engine/notarix_engine.h"
#include "score/score_track.h"

namespace nxprint {
namespace {

constexpr int kTreble = 1;
constexpr int kBass = 4;
constexpr int kMiddleC = 60;
constexpr int kNearlyAllPercent = 90;
constexpr int kDrumChannel = 9;

// General MIDI programs of accompaniment: basses and pads.
bool IsAccompanimentProgram(int program) { return (program >= 32 && program <= 39) || (program >= 88 && program <= 95); }

// Tablature tracks are dropped even when IsReadNoteTrack accepts them, so neither plan holds one.
bool IsFileNoteTrack(const CKScoreTrack& t) {
    return notarix::IsReadNoteTrack(t) && !t.IsTabTrack();
}

bool IsAccompaniment(const CKScoreTrack& t) {
    return t.IsDrumKit() || t.channel == kDrumChannel || IsAccompanimentProgram(t.eventTag1);
}

int TrackOfRole(const CNotarix& engine, const ChannelRole& role) {
    // These bounds keep both array accesses valid. Port 1, channel 3 gives record 19; a role out
    // of range gives -1, which noteTrack in PianoStaves rejects.
    if (role.port < 0 || role.channel < 0 || role.channel >= 16 || role.slot < 0 || role.slot > 2) return -1;
    const int index = role.port * 16 + role.channel;
    if (index >= kChannelRecordCount) return -1;
    return engine.ChannelRef(index).slots[role.slot];
}

// Middle C itself counts as not below. The quotient is cut down: 17 of 19 notes give 89 and miss
// the 90 percent limit, 9 of 10 reach it. A track without notes gives 0 and so keeps its default
// clef.
int PercentOfKeys(const CKScoreTrack& t, bool below) {
    if (t.notes.empty()) return 0;
    size_t n = 0;
    for (const auto& note : t.notes) n += (note->key < kMiddleC) == below ? 1 : 0;
    return static_cast<int>(n * 100 / t.notes.size());
}

int ClefOf(const CKScoreTrack& t, bool upper) {
    if (upper) return PercentOfKeys(t, true) >= kNearlyAllPercent ? kBass : kTreble;
    return PercentOfKeys(t, false) >= kNearlyAllPercent ? kTreble : kBass;
}

}  // namespace

StaffPlan PianoStaves(const CNotarix& engine) {
    StaffPlan plan;
    const CKMidiEditor* staff = engine.Staff();
    if (staff == nullptr) return plan;
    const auto& tracks = staff->tracks;
    const int n = static_cast<int>(tracks.size());
    auto noteTrack = [&](int i) { return i >= 0 && i < n && tracks[i] && IsFileNoteTrack(*tracks[i]); };

    std::vector<int> noteTracks;
    for (int i = 0; i < n; ++i)
        if (noteTrack(i)) noteTracks.push_back(i);
    std::vector<int> parts;
    // A lone note track is printed whatever its program or channel; the accompaniment test applies
    // only when there is a choice.
    if (noteTracks.size() == 1) {
        parts = noteTracks;
    } else {
        const int melody = TrackOfRole(engine, engine.SongInfo().melody);
        const int second = TrackOfRole(engine, engine.SongInfo().second);
        for (int i : {melody, second})
            if (noteTrack(i) && !IsAccompaniment(*tracks[i]) && std::find(parts.begin(), parts.end(), i) == parts.end())
                parts.push_back(i);
        // The fallbacks run in this order: the melody track although it is accompaniment, then the
        // first note track. Only a song without note tracks leaves parts empty.
        if (parts.empty() && noteTrack(melody)) parts.push_back(melody);
        if (parts.empty() && !noteTracks.empty()) parts.push_back(noteTracks.front());
    }
    // On equal means the stable sort keeps melody before second. The order must be settled here,
    // because the loop below treats k == 0 as the upper staff.
    std::stable_sort(parts.begin(), parts.end(),
                     [&](int a, int b) { return notarix::MeanKey(*tracks[a]) > notarix::MeanKey(*tracks[b]); });
    for (size_t k = 0; k < parts.size(); ++k) {
        plan.tracks.push_back(parts[k]);
        plan.clefs.push_back(ClefOf(*tracks[parts[k]], k == 0));
    }
    return plan;
}

StaffPlan AllNoteTracks(const CNotarix& engine) {
    StaffPlan plan;
    const CKMidiEditor* staff = engine.Staff();
    if (staff == nullptr) return plan;
    for (size_t i = 0; i < staff->tracks.size(); ++i) {
        if (!staff->tracks[i] || !IsFileNoteTrack(*staff->tracks[i])) continue;
        const CKScoreTrack& t = *staff->tracks[i];
        plan.tracks.push_back(static_cast<int>(i));
        plan.clefs.push_back(t.IsDrumKit() ? 0 : ClefOf(t, true));
    }
    return plan;
}

std::vector<ShownStaff> ShownStaves(const CNotarix& engine) {
    std::vector<ShownStaff> staves;
    const CKMidiEditor* staff = engine.Staff();
    if (staff == nullptr) return staves;
    const int shown = staff->VisibleTrackCount(false);
    for (int i = 0; i < shown; ++i) {
        const CKScoreTrack* t = staff->VisibleTrack(i);
        if (t == nullptr) continue;
        ShownStaff s;
        s.name = t->name ? *t->name : std::string();
        if (t->IsDrumKit()) s.clef = "percussion";
        else if (t->IsTabTrack()) s.clef = "tab";
        else if (t->clef == kTreble) s.clef = "treble";
        else if (t->clef == kBass) s.clef = "bass";
        else if (t->clef == 5) s.clef = "low bass";
        else s.clef = "clef " + std::to_string(t->clef);
        staves.push_back(s);
    }
    return staves;
}

}  // namespace nxprint
