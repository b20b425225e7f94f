// Transposition of the shown song: tone, saxophone, octave and capo, per part.
#include <algorithm>

#include "engine/notarix_engine.h"
#include "midi/key_tables.h"
#include "score/score_track.h"

namespace {

// The value goes to RebuildTracks as its first argument and tells it which of the four changes
// asks for the rebuild.
enum RebuildKind { kToneRebuild = 0, kSaxRebuild = 1, kOctaveRebuild = 2, kCapoRebuild = 3 };
// Zero and negative numbers are ordinary key signatures, so the answer for no loaded song lies far
// outside them.
constexpr int kNoSong = -100;
constexpr int kOctave = 12;

// Key signature written for a saxophone mode: 2 or 3 semitones up, 7 and more sharps as flats.
int WrittenKey(int key, int saxMode) {
    // Five sharps in mode 1 give 5 + 2 = 7, which is over 6 and becomes 7 - 12 = -5, five flats;
    // three flats in mode 2 give -3 + 3 = 0. Other modes add nothing.
    const int written = key + (saxMode == 1 ? 2 : saxMode == 2 ? 3 : 0);
    return written > 6 ? written - kOctave : written;
}

// Whatever is not 1 counts as part 0, so -1 means the first part here, while ApplyToneTranspose
// reads -1 as both parts.
int PartOf(int part) { return part == 1 ? 1 : 0; }

bool IsTabTrack(const CKScoreTrack* track) {
    return track != nullptr && (track->flags & (CKBaseTrack::kGuitarTab | CKBaseTrack::kUkuleleTab)) != 0;
}

// The pointers lead into the song's own record, so writing through them changes the stored state
// of that part, and they hold only as long as the record does.
struct PartWords {
    int16_t* key;
    int32_t* saxMode;
    int32_t* octave;
    int16_t* tone;
};

PartWords Words(SongInfoRecord& info, int part) {
    if (part == 1) return {&info.songKey2, &info.saxMode1, &info.octave1, &info.tone1};
    return {&info.songKey, &info.saxMode0, &info.octave0, &info.tone0};
}

// Lyric group the staff keeps for the rebuilt tracks of a part: the shown track's own.
int ShownLyricGroup(const CKMidiStaff& staff, int part) {
    // The part number doubles as the index among the shown tracks; a part that is not shown
    // borrows the group of the first shown track, and with no track at all the group is 0.
    const CKScoreTrack* shown = staff.VisibleTrack(part);
    if (shown == nullptr) shown = staff.VisibleTrack(0);
    return shown != nullptr ? shown->lyricVerse : 0;
}

}  // namespace

// The mode is stored only after the rebuild succeeds, so a failed change leaves the part's record
// as it was. Octave and tone are read back from the record, which keeps earlier changes in the new
// shift.
int CNotarix::ApplySaxTranspose(int mode, int part) {
    if (!IsSongLoaded()) return 0;
    part = PartOf(part);
    const PartWords w = Words(songInfo_, part);
    const int keyMode = songInfoRef_.mode;
    const int shift = KeySigShiftForMode(*w.key, mode, keyMode) + kOctave * *w.octave;
    const int ok = staff_->RebuildTracks(kSaxRebuild, songInfo_.zero + shift + *w.tone, -1, WrittenKey(*w.key, mode),
                                         keyMode, part, ShownLyricGroup(*staff_, part), 1);
    if (ok == 0) return 0;
    *w.saxMode = mode;
    return 1;
}

// Direction 0 goes an octave up, 1 goes down, and other values rebuild at the present octave, as
// RebuildHymnParts does with -1.
int CNotarix::ApplyOctaveTranspose(int direction, int part) {
    if (!IsSongLoaded()) return -1;
    part = PartOf(part);
    if (part == 1 && staff_->VisibleTrackCount(false) > 1 && IsTabTrack(staff_->VisibleTrack(1))) return 0;
    const PartWords w = Words(songInfo_, part);
    const int octave = *w.octave + (direction == 0 ? 1 : direction == 1 ? -1 : 0);
    // A part moves at most one octave from its place: up from 1 would give 2, so nothing is
    // rebuilt and the answer is 0.
    if (octave < -1 || octave > 1) return 0;
    const int keyMode = songInfoRef_.mode;
    const int shift = KeySigShiftForMode(*w.key, *w.saxMode, keyMode) + kOctave * octave;
    // The written key keeps a saxophone part in its transposed key signature.
    const int ok = staff_->RebuildTracks(kOctaveRebuild, songInfo_.zero + shift + *w.tone, -1,
                                         WrittenKey(*w.key, *w.saxMode), keyMode, part,
                                         ShownLyricGroup(*staff_, part), 1);
    if (ok == 0) return 0;
    *w.octave = octave;
    return 1;
}

// Part -1 changes both parts, 0 or 1 just that one. The key is counted from songInfoRef_, not from
// the last transposed key, so semitones is the whole distance from the reference: 2 and then 3
// ends at 3, not 5.
int CNotarix::ApplyToneTranspose(int semitones, int part) {
    if (!IsSongLoaded()) return kNoSong;
    if (part > 1) return 0;
    const int keyMode = songInfoRef_.mode;
    const int key = TransposeKeySig(songInfoRef_.songKey, semitones, keyMode);
    int result = 0;
    for (int p = 0; p <= 1; ++p) {
        if (part != -1 && part != p) continue;
        const PartWords w = Words(songInfo_, p);
        const int shift = KeySigShiftForMode(key, *w.saxMode, keyMode) + kOctave * *w.octave;
        if (staff_->RebuildTracks(kToneRebuild, shift + semitones, semitones, WrittenKey(key, *w.saxMode), keyMode, p,
                                  ShownLyricGroup(*staff_, p), part < 0 ? 1 : 0) != 0) {
            *w.key = static_cast<int16_t>(key);
            *w.tone = static_cast<int16_t>(semitones);
        }
        // With both parts asked for, the answer is the key of part 0. After a failed rebuild it is
        // the key the part had before.
        if (p == 0 || part == 1) result = *w.key;
    }
    return result;
}

int CNotarix::ApplyCapoTranspose(int capo) {
    if (!IsSongLoaded()) return 0;
    staff_->capo = capo;
    const int keyMode = songInfoRef_.mode;
    // Capo and tone add up: a tone of 2 with a capo of 3 moves the reference key by 5 semitones.
    // The sum is not written back to songInfo_, so a later tone change starts without the capo.
    const int key = TransposeKeySig(songInfoRef_.songKey, songInfo_.tone0 + capo, keyMode);
    int shift = KeySigShiftForMode(key, songInfo_.saxMode1, keyMode);
    if (songInfoRef_.maleDelta == songInfoRef_.zero && capo == songInfoRef_.femaleDelta) shift -= kOctave;
    shift += kOctave * songInfo_.octave1;
    staff_->RebuildTracks(kCapoRebuild, songInfo_.tone0 + shift + capo, capo, WrittenKey(key, songInfo_.saxMode0),
                          keyMode, 0, ShownLyricGroup(*staff_, 0), 1);
    // The shift is worked out afresh so that the octave taken off above stays with part 0.
    const int shift1 = KeySigShiftForMode(key, songInfo_.saxMode1, keyMode) + kOctave * songInfo_.octave1;
    staff_->RebuildTracks(kCapoRebuild, songInfo_.tone0 + shift1 + capo, capo, WrittenKey(key, songInfo_.saxMode1),
                          keyMode, 1, ShownLyricGroup(*staff_, 1), 1);
    return 1;
}

void CNotarix::ReclefLoneStaff(int semitones) {
    if (appliedViewMode_ != NX_VIEW_PIANO_STAVES || pianoStaves_.tracks.size() != 1) return;
    const int index = pianoStaves_.tracks.front();
    const CKScoreTrack* track = staff_->TrackAt(index);
    if (track == nullptr || track->IsDrumKit() || IsTabTrack(track)) return;
    // Unmoved, the staff is the one the load chose; moved, a clef that fits its notes stays. The
    // plan keeps the clef for the views and prints that show its staves again.
    int clef = pianoStaves_.loneLoadedClef;
    if (semitones != 0) {
        clef = notarix::LoneStaffClef(pianoStaves_, *track);
        // A clef of 0 means that no other clef is wanted, so the track keeps the one it has.
        if (clef == 0) clef = track->clef;
    }
    pianoStaves_.clefs.front() = clef;
    GiveClefs(&index, &clef, 1);
}

bool CNotarix::SetSaxTranspose(int mode, int part) {
    ScopedLock lock(&managerLock_);
    // Held notes are closed before the rebuild replaces the notes they were started from.
    CloseHeldNotes();
    if (ApplySaxTranspose(mode, part) == 0) return false;
    RetransposeTracks();
    BuildChordLines(stream_.get());
    RearrangeMeasures();
    return true;
}

bool CNotarix::SetOctaveTranspose(int direction, int part) {
    ScopedLock lock(&managerLock_);
    CloseHeldNotes();
    const int applied = ApplyOctaveTranspose(direction, part);
    // The tracks are retransposed even when the octave was refused; only the measures are then
    // left alone.
    RetransposeTracks();
    if (applied == 0) return false;
    RearrangeMeasures();
    return true;
}

bool CNotarix::SetCapoTranspose(int capo) {
    ScopedLock lock(&managerLock_);
    CloseHeldNotes();
    const int applied = ApplyCapoTranspose(capo);
    RetransposeTracks();
    if (applied == 0) return false;
    BuildChordLines(stream_.get());
    RearrangeMeasures();
    return true;
}

int CNotarix::SetTranspose(int semitones, int part) {
    // The tone is remembered before the song check, so a value set with no song loaded is kept.
    storedTone_ = semitones;
    ScopedLock lock(&managerLock_);
    CloseHeldNotes();
    const int key = ApplyToneTranspose(semitones, part);
    if (key == kNoSong) return 0;
    // The clef is settled after the rebuild, when the track stands in its new key, and before the
    // layout that places the notes by it.
    ReclefLoneStaff(semitones);
    RetransposeTracks();
    BuildChordLines(stream_.get());
    // The screen page is laid out again as at load: the staves' heights, stems and beams come
    // from the notes in their new key, and rebuilt record tracks are placed again against the
    // score's measures.
    if (!staff_->layout.IsPrint()) Relayout(viewWidth_, viewHeight_);
    else RearrangeMeasures();
    staff_->ResetTrackCursors();
    return key;
}

void CNotarix::SetSaxChordsFollow(bool on) {
    if (on == viewSettings.saxChordFollow) return;
    viewSettings.saxChordFollow = on;
    // This only sets the flag in both places; laying out or redrawing is left to the caller.
    staff_->layout.saxChordFollow = on ? 1 : 0;
}
