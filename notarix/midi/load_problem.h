// Why a song did not load: a reason of notarix.h and the numbers its text names.
#ifndef NOTARIX_MIDI_LOAD_PROBLEM_H
#define NOTARIX_MIDI_LOAD_PROBLEM_H

#include <cstdint>
#include <string>

#include "notarix.h"

// Track chunks and note-on events a file may hold.
constexpr int32_t kMaxSongTracks = NX_MAX_TRACKS;
constexpr int64_t kMaxSongNotes = NX_MAX_NOTES;

struct LoadProblem {
    int code = NX_LOAD_OK;
    int64_t count = 0;   // the file's tracks, the note-ons read, the damaged track, the measures
    int64_t limit = 0;   // the limit the count passed
    int64_t tracks = 0;  // the staff's tracks when count is the measures of them all together

    bool Failed() const { return code != NX_LOAD_OK; }
    static LoadProblem Of(int code, int64_t count = 0, int64_t limit = 0, int64_t tracks = 0) {
        return {code, count, limit, tracks};
    }
};

// What a read of a damaged file kept: the file was cut inside a chunk header or an event, or
// holds fewer tracks than its header names.
struct LoadDamage {
    bool damaged = false;
    int32_t tracksRead = 0;
    int32_t tracksNamed = 0;  // by the header
    int32_t track = 0;        // the first track cut or missing; 0 when not damaged
};

// The reason of a file that did not open: its errno (MidiFileStream::OpenError), 0 for an empty one.
LoadProblem OpenFileProblem(int openError);
// The reason of a failed song build: the builder's own, or the stream's damaged chunk
// (damagedTrack, 0 for none) when the builder knows nothing more precise.
LoadProblem FailedBuildProblem(const LoadProblem& builder, int32_t damagedTrack);

// "too many tracks (5000, at most 4096)", "not a MIDI file", ...; empty for NX_LOAD_OK.
std::string LoadProblemText(const LoadProblem& problem);

#endif
