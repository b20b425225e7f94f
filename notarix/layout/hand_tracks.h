// The hand rule: which tracks can be a piano's hands, and which hand a track's name gives.
#ifndef NOTARIX_LAYOUT_HAND_TRACKS_H
#define NOTARIX_LAYOUT_HAND_TRACKS_H

#include <memory>
#include <string>
#include <vector>

class CKScoreTrack;

namespace notarix {

enum class Hand { None, Right, Left };

// The hand a track name marks: a word right, left, RH, LH, R.H., L.H., treble, bass, upper or
// lower in any case, alone or in a longer name ("Solo-Right", "Piano LH", "PianoLH"). A name with
// words of both hands ("Piano RH LH") marks none: the notes tell.
Hand HandOfName(const std::string& name);

// Whether the name holds a hand word, of one hand or of both.
bool NamesAHand(const std::string& name);

// Whether the name is a melody's or a voice's: it holds the word melody, vocal, vocals, voice,
// voices, vox or singer in any case ("Melody", "Lead melody", "Melody2", "Lead Vocal"), and no word
// of another instrument or of a choir's or pad's sound ("Voice Oohs", "Backing Vocals", "Vocal
// Harmony" and "Voice Pad" are none).
bool NamesAMelody(const std::string& name);

enum class Keyboard { None, Piano, Organ };

// A keyboard instrument: a name that says so (piano, keyboards, e-piano, organ, ...), else a
// name that names no other instrument, sound or melody on a piano or organ program (or none, which
// is a piano).
// Never a drum kit.
Keyboard KeyboardOf(const CKScoreTrack& track);
bool IsKeyboardTrack(const CKScoreTrack& track);

// A track read from the song file that holds notes: no copy of another track, nor a hand merged
// from several.
bool IsReadNoteTrack(const CKScoreTrack& track);

// The track's channel, 0 to 15: channels 16 and up count as channel - 16.
int ChannelOf(const CKScoreTrack& track);

// Drums, basses and pads: a band's accompaniment, never a hand part. A track named for a
// keyboard is none, whatever program its channels end on.
bool IsAccompaniment(const CKScoreTrack& track);

// Mean key of the track's notes, from its note events (there before the notes are built); -1
// without notes. The one measure of where a track sounds.
int MeanKey(const CKScoreTrack& track);

// The hand a track's name marks, for a keyboard note track; None otherwise. The one hand rule:
// a guitar named "Bass-Chord" is no left hand.
Hand HandOfTrack(const CKScoreTrack& track);

// Of keyboard tracks named for one hand, the one whose channel plays that hand: those named with
// a hand word (right, RH, ...) before those named after a staff (treble, upper, ...), then the
// highest-sounding right hand or the lowest-sounding left hand; the first of equals. None of
// an empty list.
CKScoreTrack* FirstOfHand(const std::vector<CKScoreTrack*>& named, Hand hand);

}  // namespace notarix

#endif
