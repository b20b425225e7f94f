// Score model: one note of a track and one grace note, with their spelling.
#include "score/score_note.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "score/note_spelling.h"
#include "score/short_text.h"

void CKScoreNote::Init() {
    flags = 0;
    time = 0;
    tick = 0;
    duration = 0;
    insertIndex = 0;
    key = 0;
    grade = 0;
    velocity = 0;
    step = 0;
    accidental = 0;
    octave = 0;
    keySig = 0;
    keyMode = 0;
    position = 0;
    basePosition = -100;
    stemDir = 0;
    firstGrace = -1;
    graceCount = 0;
    tabHandPosition = 0;
    fixedPosition = 0;
    drumHead = 0;
    drumGroup = 0;
    keyAltered = 0;
    name.clear();
    // A score of -1 lies below the 80 that CountHitNotes asks of a partial hit, so an unscored
    // note does not pass.
    practiceScore = -1;
    work1 = 0;
    work2 = 0;
    matchResult = 0;
    lyricLink = 0;
    lyricIndex = 0;
    mark = nullptr;
    matchGroup = 0;
    referenceNote = nullptr;
}

// Spells a shifted copy of the pitch and leaves key alone: key 60 with a shift of 1 is spelled as
// 72.
const char* CKScoreNote::Spell(int keySigValue, int octaveShift, int keyModeValue) {
    const auto v = static_cast<uint8_t>(key + 12 * octaveShift);
    keyMode = static_cast<uint8_t>(keyModeValue);
    keySig = static_cast<int8_t>(keySigValue);
    SpelledPitch pitch = SpellPitch(v, keySigValue);
    step = pitch.step;
    accidental = pitch.accidental;
    octave = pitch.octave;
    keyAltered = pitch.keyAltered ? 1 : 0;
    // Seven steps make an octave, so step 2 in octave 1 is at 7 * 1 + 2 = 9, and anything above 5
    // gets stem direction 2.
    position = static_cast<int16_t>(7 * octave + step);
    stemDir = position > 5 ? 2 : 1;
    return pitch.name;
}

void CKScoreNote::SetPitch(int keySigValue, int octaveShift, int keyModeValue) {
    // The spelled step and the octave number, as bounded as a short text.
    const char* spelled = Spell(keySigValue, octaveShift, keyModeValue);
    char number[16];
    // The stored octave is signed and offset by 5 for the name: -1 is written as 4. No NUL is
    // added, so the copy below stops at end.ptr.
    const std::to_chars_result end = std::to_chars(number, number + sizeof number, octave + 5);
    // Put together in place, so the name is written once.
    char text[kShortTextSize];
    size_t n = 0;
    // Both loops share n and stop one short of the buffer size, so an overlong name loses its end.
    for (const char* c = spelled; *c != '\0' && n < kShortTextSize - 1; ++c) text[n++] = *c;
    for (const char* c = number; c != end.ptr && n < kShortTextSize - 1; ++c) text[n++] = *c;
    name.assign(text, n);
}

void CKScoreNote::Respell(int keySigValue, int octaveShift, int keyModeValue) {
    accidental = 0;
    Spell(keySigValue, octaveShift, keyModeValue);
}

void CKGraceNote::SpellSharpKey(int keySig) {
    // The sign is dropped after clamping, so -3 spells as 3 sharps and -9 as 7.
    SpelledPitch pitch = SpellPitch(key, std::abs(std::clamp(keySig, -7, 7)));
    step = pitch.step;
    accidental = pitch.accidental;
    octave = pitch.octave;
}

void CKGraceNote::SpellFlatKey(int keySig) {
    // The reverse of SpellSharpKey: both 3 and -3 spell as 3 flats.
    SpelledPitch pitch = SpellPitch(key, -std::abs(std::clamp(keySig, -7, 7)));
    step = pitch.step;
    accidental = pitch.accidental;
    octave = pitch.octave;
}
