// Score model: one measure ("part") of a track.
#include "score/score_part.h"

#include <algorithm>
#include <climits>

#include "midi/score_data.h"
#include "score/base_track.h"

// Holds one measure's timing, meter and horizontal layout and answers questions about them.
// SetMeasure fills the timing from a meter entry, and MarkPickup then compares two neighbouring
// measures, so both must have been set. For layout, GetContentWidth feeds GetScale, which stores
// the scale that GetXAtFraction reads, so GetScale has to run once the widths and naturalWidth are
// known.
void CKScorePart::Reset() {
    track = nullptr;
    index = -1;
    visibleIndex = -1;
    firstLine[0] = firstLine[1] = 0;
    lineCount[0] = lineCount[1] = 0;
    firstChord = chordCount = 0;
    tempoFirst = tempoCount = 0;
    startTick = length = beatTicks = 0;
    startTime = durationTime = 0;
    meterStart = 0;
    timeSig[0] = timeSig[1] = 0;
    shownTimeSig[0] = shownTimeSig[1] = 0;
    keyStart = 0;
    keySig = 0;
    keyMode = 0;
    clefChange = 0;
    width = minWidth = minLeadIn = leadIn = 0;
    extraLeadIn = 4;
    shortestLine[0] = shortestLine[1] = -1;
    posRange[0] = 127;
    posRange[1] = posRange[2] = posRange[3] = 0;
    keySigWidth = timeSigWidth = clefChangeWidth = 0;
    layoutWord = 0;
    layoutWord64 = 0;
    yShift = 0;
    x = 0;
    scale = 0;
    naturalWidth = 0;
    melismaEnd = -1;
    barFlags = 1;
    staffLayout = 1;
    staffLayoutArg = 0;
    repeatCount = -1;
    merged = 1;
    sameNotes = 1;
    mergeEnd = 0;
    sameLyrics = 1;
    hasLyric = 0;
    voiceCount = 0;
    noAccidentals = 0;
    reserved = 0;
}

int CKScorePart::GetBeamUnit() const {
    // A half-note beat at any division; the unit itself stays in 120-per-quarter terms.
    const int q = track != nullptr ? track->TicksPerQuarter() : 120;
    // Two quarters make a half note: at 480 ticks per quarter the test wants beatTicks 960. A
    // denominator of 2 with another beat length still answers 120.
    return (timeSig[0] == 2 && beatTicks == 240 * q / 120) ? 240 : 120;
}

int CKScorePart::GetContentWidth() const {
    int w = width - clefChangeWidth - timeSigWidth - keySigWidth - extraLeadIn - leadIn;
    // Signatures and lead-ins wider than the measure give 0, which keeps the scale from turning
    // negative.
    return w < 0 ? 0 : w;
}

double CKScorePart::GetScale() {
    // Without a positive naturalWidth the division is skipped and the last stored scale comes
    // back, 0 after Reset.
    if (naturalWidth > 0) scale = GetContentWidth() / naturalWidth;
    return scale;
}

float CKScorePart::GetXAtFraction(float offset, float spacingWidth) const {
    double natural = offset;
    // With spacingWidth 80 and naturalWidth 100, offset 80 becomes 100, and a scale of 1.5 then
    // puts it 150 past the content start.
    if (offset >= spacingWidth && naturalWidth != spacingWidth) natural += naturalWidth - spacingWidth;
    if (scale > 0) natural *= scale;
    return static_cast<float>(natural) + static_cast<float>(x + timeSigWidth + keySigWidth + leadIn);
}

int CKScorePart::GetRepeatCount() const {
    if (repeatCount < 0) return 0;
    if (barFlags & kExplicitRepeatCount) return repeatCount;
    return 2;
}

bool CKScorePart::HasMarkGroupA() const { return (barFlags & (0x40 | 0x200 | 0x1000)) != 0; }
bool CKScorePart::HasMarkGroupB() const { return (barFlags & (0x80 | 0x400 | 0x2000)) != 0; }
bool CKScorePart::HasMarkGroupC() const { return (barFlags & (0x100 | 0x800 | 0x4000)) != 0; }
bool CKScorePart::HasMarkGroupD() const { return (barFlags & (0x10000 | 0x80000 | 0x400000)) != 0; }
bool CKScorePart::HasMarkGroupE() const { return (barFlags & (0x20000 | 0x100000 | 0x800000)) != 0; }
bool CKScorePart::HasOptionBit3() const { return (staffLayout & 0x8) != 0; }

void CKScorePart::SetMeasure(CKBaseTrack* owner, int k, const MeterEntry* meterEntry) {
    track = owner;
    index = k;
    if (meterEntry == nullptr) return;
    // The product is taken in 64 bits so that a large k is clamped below instead of overflowing; 3
    // measures of 1920 ticks from tick 0 give 5760.
    const int64_t start = meterEntry->startTick + static_cast<int64_t>(k) * meterEntry->ticksPerMeasure;
    startTick = static_cast<int32_t>(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX));
    length = meterEntry->ticksPerMeasure;
    beatTicks = meterEntry->ticksPerBeat;
    const ScoreData* song = owner != nullptr ? owner->GetScoreData() : nullptr;
    startTime = song != nullptr ? song->TickToTime(startTick) : -1;
    // The last measure may run past the song's end.
    const int endTime = song != nullptr ? song->TickToTimePastEnd(startTick + length) : -1;
    // Without a song both times are -1, so the duration comes out as 0.
    durationTime = endTime - startTime;
    meterStart = k == 0 ? 1 : 0;
    timeSig[0] = meterEntry->denominator;
    timeSig[1] = meterEntry->numerator;
    shownTimeSig[0] = timeSig[0];
    shownTimeSig[1] = timeSig[1];
}

void CKScorePart::MarkPickup(CKScorePart* first, CKScorePart* second) {
    if (first == nullptr || second == nullptr || first->index != 0) return;
    if (second->startTick != first->startTick + first->length || first->length >= second->length) return;
    if (first->timeSig[0] != second->timeSig[0] || first->timeSig[1] == second->timeSig[1]) return;
    // A 1/4 measure of 480 ticks before a 4/4 one of 1920 is drawn as 4/4, while its timeSig stays
    // 1/4.
    first->shownTimeSig[0] = second->timeSig[0];
    first->shownTimeSig[1] = second->timeSig[1];
    second->meterStart = 0;
}
