/*
 * Builds a short two-line song as Standard MIDI File bytes from two constant tables, one of sung
 * notes and one of chords. The conductor track is written first, then each table is walked once
 * into its own track through the builder. Delta times carry the timing, so the parts have to add
 * up to the same length: the melody's beats sum to 16 quarters, as do four chords of four
 * quarters.
 */
#include "tests/support/demo_song.h"

#include "tests/support/smf_builder.h"

namespace testsupport {

namespace {

constexpr uint16_t kQuarter = 480;

struct MelodyNote {
    int key;
    int beats;
    const char* lyric;  // EUC-KR; a trailing blank ends a word
};

// Two lines of seven syllables: "봄바람 불어오면", "꽃잎이 춤을 춰요".
constexpr MelodyNote kMelody[] = {
    {60, 1, "\xBA\xBD"},  {64, 1, "\xB9\xD9"},  {67, 1, "\xB6\xF7 "}, {64, 1, "\xBA\xD2"},
    {65, 1, "\xBE\xEE"},  {62, 1, "\xBF\xC0"},  {60, 2, "\xB8\xE9"},
    {64, 1, "\xB2\xC9"},  {67, 1, "\xC0\xD9"},  {69, 1, "\xC0\xCC "}, {67, 1, "\xC3\xE3"},
    {65, 1, "\xC0\xBB "}, {62, 1, "\xC3\xE7"},  {60, 2, "\xBF\xE4"},
};
constexpr int kLineLength = 7;

struct Chord {
    int keys[3];
};

constexpr Chord kChords[] = {{{48, 52, 55}}, {{43, 47, 50}}, {{48, 52, 55}}, {{43, 48, 52}}};

}  // namespace

std::vector<uint8_t> BuildDemoSong() {
    SmfBuilder song;
    song.Format(1).Division(kQuarter);

    song.Track()
        .Name("\xBA\xBD\xB3\xEB\xB7\xA1")                    // title
        .Text(0, "Virellan/Virellan/\xC7\xD5\xC3\xA2\xB4\xDC")  // maker/composer/singer
        .Tempo(0, 500000)
        .TimeSignature(0, 4, 2)
        .KeySignature(0, 0)
        .EndOfTrack(16 * kQuarter);

    TrackBuilder& melody = song.Track();
    melody.RunningStatus(true).Name("Melody").Control(0, 0, 0, 0).Control(0, 0, 32, 0).Program(0, 0, 0).Control(0, 0, 7, 100);
    int index = 0;
    for (const MelodyNote& note : kMelody) {
        melody.Lyric(0, note.lyric).NoteOn(0, 0, note.key, 96);
        // The note's length travels as this note-off's delta, so the next lyric and note-on can
        // follow at delta 0.
        melody.NoteOff(note.beats * kQuarter, 0, note.key, 64);
        if (++index % kLineLength == 0) melody.Lyric(0, "\r\n");
    }
    melody.EndOfTrack();

    TrackBuilder& piano = song.Track();
    piano.RunningStatus(true).Name("Piano").Program(0, 1, 0).Control(0, 1, 7, 80);
    for (const Chord& chord : kChords) {
        for (int key : chord.keys) piano.NoteOn(0, 1, key, 70);
        // A note-on with velocity 0 acts as a note-off, so the status byte does not change and
        // running status can keep omitting it.
        piano.NoteOn(4 * kQuarter, 1, chord.keys[0], 0).NoteOn(0, 1, chord.keys[1], 0).NoteOn(0, 1, chord.keys[2], 0);
    }
    piano.EndOfTrack();
    return song.Build();
}

}  // namespace testsupport
