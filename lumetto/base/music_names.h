// Names of keys and notes in the interface language (a QLocale::Language number): the key
// label's "E♭ major" and the keyboard's note names.
#ifndef LUMETTO_BASE_MUSIC_NAMES_H
#define LUMETTO_BASE_MUSIC_NAMES_H

#include <QString>

// The key of a signature of `key` sharps (> 0) or flats (< 0), -7 to 7; empty outside.
// English keeps its short letters ("Eb", "F#m"); French "Mi♭ majeur", Korean "내림마장조",
// Chinese "降E大调".
QString keyNameText(int key, bool minor, int language);
// A key of the keyboard, 0 (C) to 11 (B): "C#", French "Do♯", Korean "도♯"; Chinese names
// its keys with letters as English does.
QString pitchClassName(int pitch, int language);
// The C of an octave as the keyboard labels it: "C4" for middle C, French "Do3".
QString octaveCName(int octave, int language);

#endif
