// The log of the MIDI messages the program sends: "log/out.txt" in the application folder,
// written in blocks of more than 10000 characters, with the note counts at the end. Logging
// is off until switched on; any thread may log.
#ifndef LUMETTO_AUDIO_MIDI_LOG_H
#define LUMETTO_AUDIO_MIDI_LOG_H

#include <QString>

// Creates "log" and empties "log/out.txt"; false, and nothing is logged, when it cannot be
// opened.
bool openMidiLog(const QString& appFolder);
// Writes what is left, then "Note On Count<n>\nNote Off Count<n>", and closes the file.
void closeMidiLog();

void setMidiLogging(bool on);
bool midiLogging();

// "Note on: <note>, <velocity>\n" / "Note off: ..." and one more in that count.
void logNoteOn(int note, int velocity);
void logNoteOff(int note, int velocity);
// "<kind>: <data1>, <data2>\n"; a control change adds ", <controller name>" before the break.
void logShortMessage(int status, int data1, int data2);

#endif
