// One note of a track and one grace note, with their spelling.
#ifndef NOTARIX_SCORE_SCORE_NOTE_H
#define NOTARIX_SCORE_SCORE_NOTE_H

#include <cstdint>
#include <string>

struct ScoreMark;

// Match results of record-track notes; each picks the head's record colour.
enum MatchResult : int32_t { kMatchNone = 0, kMatchHit = 1, kMatchWrong = 2, kMatchMissed = 3, kMatchPartial = 4 };

class CKScoreNote {
public:
    static constexpr uint32_t kSounding = 0x2;
    static constexpr uint32_t kFromEventPair = 0x1000000;

    CKScoreNote() { Init(); }
    virtual ~CKScoreNote() = default;

    void Init();
    // Names the note: name, step, accidental, octave, position and stem direction.
    void SetPitch(int keySig, int octaveShift, int keyMode);
    // The same naming, leaving name as it is.
    void Respell(int keySig, int octaveShift, int keyMode);

    uint32_t flags = 0;
    int32_t time = 0;
    int32_t tick = 0;
    int32_t duration = 0;
    int32_t insertIndex = 0;
    uint8_t key = 0;
    int32_t grade = 0;
    uint8_t velocity = 0;
    uint8_t step = 0;
    uint8_t accidental = 0;
    int8_t octave = 0;
    int8_t keySig = 0;
    uint8_t keyMode = 0;
    int16_t position = 0;
    int16_t basePosition = -100;
    uint16_t stemDir = 0;
    int32_t firstGrace = -1;
    int32_t graceCount = 0;
    int32_t tabHandPosition = 0;
    int32_t fixedPosition = 0;
    int32_t drumHead = 0;
    int32_t drumGroup = 0;
    int32_t keyAltered = 0;
    std::string name;
    int32_t practiceScore = -1;
    int32_t work1 = 0;
    int32_t work2 = 0;
    int32_t matchResult = 0;
    int32_t lyricLink = 0;
    int32_t lyricIndex = 0;
    ScoreMark* mark = nullptr;
    int32_t tabSpare = 0;
    int32_t tabFret = 0;
    int32_t tabString = 0;
    int32_t matchGroup = 0;
    // Record-track notes: the reference note this one was matched with (not owned).
    const CKScoreNote* referenceNote = nullptr;

private:
    // Returns the spelled letter and sign.
    const char* Spell(int keySigValue, int octaveShift, int keyModeValue);
};

class CKGraceNote {
public:
    virtual ~CKGraceNote() = default;

    // Spell key under a sharp (or, for SpellFlatKey, flat) signature of |keySig| signs.
    void SpellSharpKey(int keySig);
    void SpellFlatKey(int keySig);

    int32_t time = 0;
    int32_t tick = 0;
    int32_t duration = 0;
    int32_t index = 0;
    uint8_t key = 0;
    uint8_t step = 0;
    uint8_t accidental = 0;
    int8_t octave = 0;
    uint8_t clefShifted = 0;  // moved by a clef-change range
    uint16_t reserved2 = 0;
    int16_t position = 0;
    uint16_t reserved3 = 0;
    int16_t valueIndex = 0;
};

#endif
