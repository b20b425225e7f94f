// Layout: rebuilds the notation of tracks after a transposition, keeping their marks; the
// caller lays the measures out again.
#include "layout/kept_record_links.h"
#include "layout/midi_staff.h"
#include "layout/stage_orders.h"
#include "layout/transposed_tracks.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

constexpr int kCapoMode = 3;
constexpr int kChordMode = 0;

// The file's roles select part 0, the copies and low-bass staves part 1, tablature either. A
// practice run's played notes are what was struck, whatever role its track took.
bool IsSelected(const CKScoreTrack& track, int partSelector) {
    if (notarix::IsPlayedTrack(track)) return false;
    if (track.flags & (CKBaseTrack::kGuitarTab | CKBaseTrack::kUkuleleTab)) return true;
    if (partSelector == 0) return (track.voice & (CKMidiStaff::kRap1 | CKMidiStaff::kRap2)) != 0;
    if (partSelector == 1) return notarix::IsSecondPartTrack(track);
    return false;
}

}  // namespace

void CKMidiStaff::RebuildTrack(CKScoreTrack* track, int transpose, int keySig, int keyMode, int lyricGroup) {
    BuildWaitingCopy(track);
    TrackBuildRequest request;
    request.build = TrackBuild::Rebuild;
    request.transpose = transpose;
    request.keySig = keySig;
    request.keyMode = keyMode;
    request.lyricGroup = lyricGroup;
    // Played notes answering the track's notes are linked to the rebuilt ones.
    const KeptRecordLinks links(*this, *track);
    RunTrackBuild(*this, *track, request);
    // The build lays out the measures in the song's key; a moved track shows the key it is moved to.
    if (track->transpose != 0) track->BuildParts(false, track->transpose);
}

int CKMidiStaff::RebuildTracks(int mode, int transpose, int chordTranspose, int keySig, int keyMode,
                               int partSelector, int lyricGroup, int chordFlag) {
    BuildWaitingCopies();
    if (mode != kCapoMode) {
        for (auto& owned : tracks) {
            CKScoreTrack* track = owned.get();
            if (track->IsTabTrack()) track->saveBasePositions = 1;
            if (track->flags & CKBaseTrack::kGuitarTab) guitarTabFret = 0;
            // A record track keeps the keys struck; its measures take part 0's key.
            if (notarix::IsRecordTrack(*track)) {
                if (partSelector == 0) notarix::BuildRecordTrack(*this, *track, transpose);
                continue;
            }
            // Every other staff of the song moves with part 0, keeping its own lyrics.
            if (partSelector == 0 && notarix::IsRolelessSongTrack(*track))
                RebuildTrack(track, transpose, keySig, keyMode, track->lyricVerse);
            else if (IsSelected(*track, partSelector))
                RebuildTrack(track, transpose, keySig, keyMode, lyricGroup);
        }
    }
    if (CKScoreTrack* first = VisibleTrack(0)) first->AttachChordSymbols();
    if (scoreData && scoreData->chords && partSelector == 0 && chordFlag) {
        int shift = 0;
        if (mode == kCapoMode || layout.saxChordFollow == 1) shift = transpose;
        else if (mode == kChordMode) shift = chordTranspose;
        if (shift != 0 || mode == kCapoMode || mode == kChordMode) scoreData->chords->Transpose(shift, keySig);
    }
    // The measures are laid out again by the caller, once the whole change is made.
    layout.arrangedSize = 0;
    return 1;
}
