// One measure ("part") of a track.
#ifndef NOTARIX_SCORE_SCORE_PART_H
#define NOTARIX_SCORE_SCORE_PART_H

#include <cstdint>

class CKBaseTrack;
struct MeterEntry;

class CKScorePart {
public:
    static constexpr uint32_t kExplicitRepeatCount = 0x1000000;
    static constexpr uint32_t kSilentA = 0x2000000;
    static constexpr uint32_t kSilentB = 0x4000000;

    CKScorePart() { Reset(); }
    virtual ~CKScorePart() = default;

    void Reset();
    void SetMeasure(CKBaseTrack* owner, int k, const MeterEntry* meterEntry);
    // A short first measure followed by a longer one in the same beat note is a pickup: it shows
    // the meter that follows, and the next measure starts no new meter.
    static void MarkPickup(CKScorePart* first, CKScorePart* second);
    int GetBeamUnit() const;
    int GetContentWidth() const;
    double GetScale();
    // Page x of a spacing offset: scaled and placed after the signatures and the lead-in. An
    // offset at or past the end of the spacing map (spacingWidth) also takes the stretch that
    // the map falls short of naturalWidth, so the measure's end lands on its content end.
    float GetXAtFraction(float offset, float spacingWidth) const;
    int GetRepeatCount() const;
    bool HasMarkGroupA() const;
    bool HasMarkGroupB() const;
    bool HasMarkGroupC() const;
    bool HasMarkGroupD() const;
    bool HasMarkGroupE() const;
    bool HasOptionBit3() const;
    bool IsSilent() const { return (barFlags & (kSilentA | kSilentB)) != 0; }

    CKBaseTrack* track = nullptr;
    int32_t index = -1;
    int32_t visibleIndex = -1;
    int32_t firstLine[2] = {0, 0};
    int32_t lineCount[2] = {0, 0};
    int32_t firstChord = 0;
    int32_t chordCount = 0;
    int32_t tempoFirst = 0;
    int32_t tempoCount = 0;
    int32_t startTick = 0;
    int32_t length = 0;
    int32_t beatTicks = 0;
    int32_t startTime = 0;
    int32_t durationTime = 0;
    int32_t meterStart = 0;
    uint8_t timeSig[2] = {0, 0};  // denominator, numerator
    uint8_t shownTimeSig[2] = {0, 0};  // the signature drawn: a pickup shows the meter after it
    int32_t keyStart = 0;
    int16_t keySig = 0;
    uint16_t keyMode = 0;
    int32_t clefChange = 0;
    int32_t width = 0;
    int32_t minWidth = 0;
    int32_t minLeadIn = 0;
    int32_t leadIn = 0;
    int32_t extraLeadIn = 4;
    int16_t shortestLine[2] = {-1, -1};
    int32_t posRange[4] = {127, 0, 0, 0};
    int32_t keySigWidth = 0;
    int32_t timeSigWidth = 0;
    int32_t clefChangeWidth = 0;
    int32_t clefs[2] = {1, 4};  // set by the part builder
    int32_t clefExtra = 0;
    int32_t layoutWord = 0;
    uint64_t layoutWord64 = 0;
    int32_t yShift = 0;
    int32_t x = 0;
    double scale = 0;
    float naturalWidth = 0;
    int32_t melismaEnd = -1;
    uint64_t barFlags = 1;
    uint32_t staffLayout = 1;
    int32_t staffLayoutArg = 0;
    int32_t repeatCount = -1;
    int32_t merged = 1;
    int32_t sameNotes = 1;
    int32_t mergeEnd = 0;
    int32_t sameLyrics = 1;
    int32_t hasLyric = 0;
    int32_t voiceCount = 0;
    int32_t noAccidentals = 0;
    int32_t reserved = 0;
    int32_t printWidened = 0;
};

#endif
