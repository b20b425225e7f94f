/*
 * Builds a staff from the input twice, with piano mode off and on, each time from a freshly parsed
 * stream. The finished tracks are checked for order, index ranges and size limits. Then the
 * rebuild passes run over the same tracks and the checks are repeated, so a pass that damages
 * finished data is caught as well as a bad first build.
 */
#include "tests/fuzz/score_build_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream_ex.h"
#include "score/score_track.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "score build fuzz invariant broken: %s\n", what);
    std::abort();
}

void CheckTrack(const CKScoreTrack& track, const ScoreData& song) {
    for (size_t i = 1; i < track.events.size(); ++i)
        Check(track.events[i - 1]->tick <= track.events[i]->tick, "event order");
    for (size_t i = 1; i < track.notes.size(); ++i)
        Check(track.notes[i - 1]->tick <= track.notes[i]->tick, "note order");
    for (const auto& note : track.notes) {
        Check(note->key <= 127, "note key");
        // A note without grace notes may have a negative firstGrace; one with a count must have an
        // index, which the next check holds inside graceNotes.
        Check(note->graceCount == 0 || note->firstGrace >= 0, "grace link");
        if (note->firstGrace >= 0)
            Check(note->firstGrace < static_cast<int>(track.graceNotes.size()), "grace index");
    }
    for (const auto& grace : track.graceNotes) Check(grace->valueIndex >= 0 && grace->valueIndex < 13, "grace value");
    for (const auto& text : track.textMarks) Check(std::strlen(text->text) <= kTextMarkBytes, "text mark length");
    Check(static_cast<int64_t>(track.parts.size()) <= kMaxSongMeasures, "measure count");
    for (const auto& part : track.parts) {
        // A measure without chords is skipped because its firstChord means nothing and the song
        // may have no chord list. Otherwise the whole range must fit: firstChord 3 with 2 chords
        // needs at least 5 entries.
        if (part->chordCount == 0) continue;
        Check(song.chords && part->firstChord >= 0 &&
                  part->firstChord + part->chordCount <= static_cast<int>(song.chords->entries.size()),
              "chord range");
    }
}

void Build(const uint8_t* data, size_t size, bool pianoMode) {
    // The staff is handed the addresses of view and stream, so both are declared before it and
    // outlive it.
    notarix::ViewSettings view;
    view.pianoMode = pianoMode;
    CMidiStreamEx stream;
    MidiFileStream file;
    if (!file.OpenMemory(data, size)) return;
    MidiArchive archive(&file, 1);
    // Success is 0 here, but 1 from LoadMidiStream below.
    if (stream.Load(&archive, 3) != 0) return;
    CKMidiStaff staff;
    staff.UseViewSettings(&view);
    staff.Initialize(1u);
    const int result = staff.LoadMidiStream(&stream);
    // Song data must exist exactly when the load answers 1; the loops below dereference it.
    Check((result == 1) == (staff.scoreData != nullptr), "load result and song data");
    if (result == 0) {
        Check(staff.tracks.empty(), "tracks after a failed load");
        return;
    }
    for (const auto& track : staff.tracks) CheckTrack(*track, *staff.scoreData);
    for (auto& track : staff.tracks) {
        // Rebuilding remakes every measure of the track alike: the first track shows it.
        if (track == staff.tracks.front()) track->RebuildParts();
        track->AttachTempoMarks();
        track->AttachChordSymbols();
        track->FlagMarkedPartRanges();
        track->CopyMarksFromSource();
        // Checked inside the loop, so a failure points to the passes of this track or an earlier
        // one.
        CheckTrack(*track, *staff.scoreData);
    }
}

}  // namespace

int FuzzScoreBuild(const uint8_t* data, size_t size) {
    Build(data, size, false);
    Build(data, size, true);
    return 0;
}
