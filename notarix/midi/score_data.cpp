// MIDI layer: the song-wide record and its tick, millisecond and measure conversions.
#include "midi/score_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "midi/text_encoding.h"

namespace {

// Holds the song's credits and its tempo, meter, key, chord and lude maps, and converts between
// ticks, milliseconds, measures and note values. The Add methods create a map on first use and
// hand it this object as owner, from which the tempo and meter maps read the resolution and song
// end. PrepareAfterLoad comes after the events are in: it fills empty maps with defaults and
// computes the lengths, times and note tables that the conversions read.
constexpr const char* kGuardText = "OB MODIFY :";

// Searches an upper-cased copy, so the case of the text does not matter and the caller's string
// stays as it was.
bool HasGuardText(const std::string& text) {
    std::string upper = text;
    ToUpperString(upper);
    return upper.find(kGuardText) != std::string::npos;
}

// Guard text leaves the old credit in place, null removes it, and an empty string is stored as an
// empty credit, which differs from none.
void SetCredit(std::optional<std::string>& field, const char* text) {
    if (text != nullptr && HasGuardText(text)) return;
    if (text == nullptr) field.reset();
    else field = std::string(text);
}

// Four bytes of a meta event, missing ones as 0.
std::array<uint8_t, 4> PaddedBytes(const uint8_t* data, int32_t length) {
    // A two-byte time signature {3, 2} becomes {3, 2, 0, 0}, so the meter map can read four bytes
    // whatever the event's length. Bytes after the fourth are dropped.
    std::array<uint8_t, 4> bytes{};
    for (int32_t i = 0; i < std::min(length, int32_t{4}); ++i) bytes[i] = data[i];
    return bytes;
}

}  // namespace

ScoreData::ScoreData() = default;

ScoreData::~ScoreData() { ClearContents(); }

// The order matters: ComputeTimes converts through the tempo map, so that comes first, and it
// needs the start ticks that ComputeMeasures may move. songEndTick must be set beforehand, since
// the last tempo and the last signature run up to it.
void ScoreData::PrepareAfterLoad() {
    EnsureTempoMap();
    EnsureMeterMap();
    EnsureBalanceMap();
    ComputeNoteLengths();
    meterMap->ComputeMeasures();
    meterMap->ComputeTimes();
    keyMap->ComputeLengths();
    songEndTime = TickToTime(songEndTick);
}

void ScoreData::EnsureTempoMap() {
    if (!tempoMap) tempoMap = std::make_unique<CKMngTempo>(this);
    if (tempoMap->entries.empty()) {
        static const uint8_t kDefaultTempo[3] = {0x07, 0xA1, 0x20};  // 500000 us per quarter, 120 BPM
        tempoMap->AddEvent(0, kDefaultTempo, 3);
    } else if (tempoMap->entries.front()->startTick > 0) {
        // The first tempo is extended back to tick 0. Without this, ticks before it would find no
        // entry and convert to -1.
        tempoMap->InsertDefaultAtStart(tempoMap->entries.front()->usPerQuarter);
    }
    tempoMap->ComputeLengths();
    tempoMap->ComputeStartTimes();
}

void ScoreData::EnsureMeterMap() {
    if (!meterMap) meterMap = std::make_unique<CKMngMeter>(this);
    if (meterMap->entries.empty()) {
        // The second byte is an exponent: 2 stands for 2^2 = 4, a quarter-note beat. AddEvent puts
        // a first signature at tick 0 itself, so no opening entry has to be inserted as for the
        // tempo.
        static const uint8_t kFourFour[4] = {4, 2, 0, 0};
        meterMap->AddEvent(0, kFourFour);
    }
}

void ScoreData::EnsureBalanceMap() {
    if (!keyMap) keyMap = std::make_unique<CKMngBalance>(this);
    if (keyMap->entries.empty()) {
        // No key signature reads as C major, as a staff without one is read.
        static const uint8_t kCMajor[2] = {0, 0};
        keyMap->AddEvent(0, kCMajor);
    }
}

// Only stores the event; lengths and start times stay out of date until EnsureTempoMap runs again.
bool ScoreData::AddTempoEvent(int32_t tick, const uint8_t* data, int32_t length) {
    if (!tempoMap) tempoMap = std::make_unique<CKMngTempo>(this);
    return tempoMap->AddEvent(tick, data, length) >= 0;
}

bool ScoreData::AddTimeSignature(int32_t tick, const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0) return false;
    if (!meterMap) meterMap = std::make_unique<CKMngMeter>(this);
    std::array<uint8_t, 4> bytes = PaddedBytes(data, length);
    return meterMap->AddEvent(tick, bytes.data()) >= 0;
}

bool ScoreData::AddKeySignature(int32_t tick, const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0) return false;
    if (!keyMap) keyMap = std::make_unique<CKMngBalance>(this);
    std::array<uint8_t, 4> bytes = PaddedBytes(data, length);
    return keyMap->AddEvent(tick, bytes.data()) >= 0;
}

void ScoreData::AddChordMarker(int32_t tick, const uint8_t* data, int32_t length) {
    if (tick < 0 || length < 0 || data == nullptr) return;
    if (!chords) chords = std::make_unique<CKMngCode>(this);
    // The copy ends the bytes with a NUL, which event data need not have and the conversion, given
    // only a pointer, relies on.
    std::string raw(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    std::string text = ToUtf8ByCharset(raw.c_str(), "euc-kr");
    if (HasGuardText(text)) return;
    chords->AddMarker(tick, text.c_str());
}

bool ScoreData::AddLude(int32_t start, int32_t end, uint8_t type, const char* text) {
    if (!ludes) ludes = std::make_unique<CKMngLude>(this);
    return ludes->Add(start, end, type, text) != nullptr;
}

const BalanceEntry* ScoreData::GetBalanceAt(int32_t tick) const {
    return keyMap ? keyMap->EntryAtTick(tick) : nullptr;
}

int32_t ScoreData::GetBalanceKeyAt(int32_t tick) const {
    // -100 means there is no key map at all; a map without an entry for the tick reads as 0.
    if (!keyMap) return -100;
    const BalanceEntry* e = keyMap->EntryAtTick(tick);
    return e != nullptr ? e->keyCount : 0;
}

int32_t ScoreData::GetBalanceModeAt(int32_t tick) const {
    if (!keyMap) return -100;
    const BalanceEntry* e = keyMap->EntryAtTick(tick);
    return e != nullptr ? e->minorFlag : 0;
}

// Gives -1 without a tempo map or for a tick no segment holds, such as one past the song end in
// the last segment. A negative tick counts as 0. At 480 ticks per quarter and 500000 us, tick 100
// is 104.17 ms and returns 104.
int32_t ScoreData::TickToTime(int32_t tick) const {
    if (!tempoMap) return -1;
    const CKMngTempo::TempoEntry* e = tempoMap->FindEntry(tick);
    if (e == nullptr) return -1;
    double ticks = static_cast<double>(int64_t{std::max(tick, 0)} - e->startTick);
    return TruncToInt32(ticks * e->msPerTick + e->startTime);
}

// Same as TickToTime, except that a tick after the song end is carried on at the last tempo
// instead of giving -1.
int32_t ScoreData::TickToTimePastEnd(int32_t tick) const {
    const int32_t time = TickToTime(tick);
    if (time >= 0 || !tempoMap || tempoMap->entries.empty()) return time;
    const CKMngTempo::TempoEntry* last = tempoMap->entries.back().get();
    if (tick < last->startTick) return time;
    return TruncToInt32(static_cast<double>(int64_t{tick} - last->startTick) * last->msPerTick + last->startTime);
}

void ScoreData::TimeToMeasure(int32_t ms, int32_t* measure, int32_t* beat, int32_t* tickInBeat) const {
    // Nothing is written in this case, so the caller's values stay; past this point the outputs
    // are always set.
    if (ms < 0 || measure == nullptr || beat == nullptr || tickInBeat == nullptr) return;
    *measure = *beat = *tickInBeat = 0;
    if (!meterMap || meterMap->entries.empty()) return;
    int32_t t = tempoMap ? tempoMap->TimeToTick(ms) : -1;
    // Before the first meter entry (no tempo to convert with) the answer stays at zeros.
    const MeterEntry* e = meterMap->EntryAtTick(t);
    if (e == nullptr) return;
    // At 480 ticks per quarter, 120 BPM and 4/4, 2600 ms is tick 2496: measure 1, remainder 576,
    // so beat 1 and tick 96. All three count from 0.
    int64_t d = int64_t{t} - e->startTick;
    *measure = ClampToInt32(e->firstMeasure + d / e->ticksPerMeasure);
    int64_t r = d % e->ticksPerMeasure;
    *beat = static_cast<int32_t>(r / e->ticksPerBeat);
    *tickInBeat = static_cast<int32_t>(r % e->ticksPerBeat);
}

int32_t ScoreData::MeasureToTime(int32_t measure, int32_t beat, int32_t tickInBeat) const {
    if (!meterMap || meterMap->entries.empty()) return 0;
    // A negative part also zeroes the finer ones, so the result falls on the start of the song,
    // measure or beat.
    if (measure < 0) measure = beat = tickInBeat = 0;
    else if (beat < 0) beat = tickInBeat = 0;
    else if (tickInBeat < 0) tickInBeat = 0;
    const MeterEntry* e = nullptr;
    // Takes the last signature whose first measure is not after the one asked for. The last
    // signature also serves measures beyond its count.
    for (size_t i = meterMap->entries.size(); i-- > 0 && e == nullptr;)
        if (meterMap->entries[i]->firstMeasure <= measure) e = meterMap->entries[i].get();
    if (e == nullptr) e = meterMap->entries.front().get();
    int32_t beats = e->ticksPerMeasure / e->ticksPerBeat;
    // Beats count from 0, so 6/8 with 1440 / 240 = 6 beats ends at beat 5. A tick equal to
    // ticksPerBeat is let through and means the start of the next beat.
    if (beat >= beats) beat = beats - 1;
    if (tickInBeat > e->ticksPerBeat) tickInBeat = e->ticksPerBeat;
    int64_t t = (int64_t{measure} - e->firstMeasure) * e->ticksPerMeasure + int64_t{e->ticksPerBeat} * beat +
                e->startTick + tickInBeat;
    const int32_t tick = ClampToInt32(t);
    // Tick 100 at 1.0417 ms per tick gives 104 ms, which maps back to tick 99, so 105 is returned.
    // A tick past the song end gives -1, and -1 also covers a missing tempo map, so the check on
    // ms guards the pointer below.
    const int32_t ms = TickToTime(tick);
    // The time of a tick is truncated; when that lands before the tick, the next whole
    // millisecond is the first one inside the measure, so the time maps back to it.
    if (ms >= 0 && ms < INT32_MAX && tempoMap->TimeToTick(ms) < tick) return ms + 1;
    return ms;
}

// With 480 ticks per quarter and no base denominator set, a unit is 480 * 4 / 32 = 60 ticks. The
// result is never below 1.
int32_t ScoreData::TicksPerBaseUnit() const {
    int32_t base = baseDenominator >= 1 ? baseDenominator : 32;
    int64_t ticks = int64_t{ticksPerQuarter} * 4 / base;
    return ticks >= 1 ? ClampToInt32(ticks) : 1;
}

void ScoreData::ComputeNoteLengths() {
    double q = static_cast<int16_t>(ticksPerQuarter & 0xFFFF);
    for (int i = 0; i < kNoteValueCount; ++i) {
        noteValueTicks[i] = static_cast<int32_t>(kNoteValueQuarters[i] * q);
        // Only the first six codes have a plain value; the others get 0, and so does their
        // triplet.
        plainValueTicks[i] = i < 6 ? static_cast<int32_t>(kPlainValueQuarters[i] * q) : 0;
        tripletValueTicks[i] = 2 * plainValueTicks[i] / 3;
    }
    thirtySecondTicks = static_cast<int32_t>(0.125 * q);
    dottedSixteenthTicks = noteValueTicks[2];
    // The cast applies before the integer division: at 480 it is 2 * 180 / 3 = 120, a quarter of a
    // beat.
    sixteenthTicks = 2 * static_cast<int32_t>(0.375 * q) / 3;
}

// Takes the first value, from the highest code down, that is not longer than the length, and
// reports what is left over: 500 against a value of 480 leaves 20. If none fits, it returns 0 with
// both outputs 0. Needs the table from ComputeNoteLengths.
int32_t ScoreData::FindNoteValue(int32_t length, int32_t* outTicks, int32_t* outRest) const {
    if (outTicks != nullptr) *outTicks = 0;
    if (outRest != nullptr) *outRest = 0;
    for (int code = kNoteValueCount - 1; code >= 0; --code) {
        if (noteValueTicks[code] > length) continue;
        if (outTicks != nullptr) *outTicks = noteValueTicks[code];
        if (outRest != nullptr) *outRest = ClampToInt32(int64_t{length} - noteValueTicks[code]);
        return code;
    }
    return 0;
}

bool ScoreData::IsNoteValue(int32_t length) const {
    for (int code = kNoteValueCount - 1; code >= 0; --code)
        if (noteValueTicks[code] <= length) return length == noteValueTicks[code];
    return length == noteValueTicks[0];
}

// A rest filling its measure is written as a whole note whatever the meter, such as 1440 ticks in
// 3/4 at 480. outTicks then holds the table's whole-note length, not the duration. When no value
// fits, code 0 is used with its own length, unlike in FindNoteValue.
int32_t ScoreData::NoteValueAt(int32_t tick, int32_t duration, bool rest, bool measureRest, int32_t* outTicks) const {
    const MeterEntry* meter = meterMap ? meterMap->EntryAtTick(tick) : nullptr;
    int32_t code = 0;
    // Before the first meter entry only a whole-measure rest makes a whole note.
    if (measureRest || (meter != nullptr && rest && duration == meter->ticksPerMeasure)) {
        code = kWholeNoteCode;
    } else {
        for (int c = kNoteValueCount - 1; c >= 0; --c)
            if (noteValueTicks[c] <= duration) {
                code = c;
                break;
            }
    }
    if (outTicks != nullptr) *outTicks = noteValueTicks[code];
    return code;
}

void ScoreData::SetComposerName(const char* text) { SetCredit(composer, text); }
void ScoreData::SetMakerName(const char* text) { SetCredit(maker, text); }
void ScoreData::SetSingerName(const char* text) { SetCredit(singer, text); }

int ScoreData::ClearTrackInfos() {
    trackInfos.clear();
    // FollowsTrackConventions reads songKind beside the track infos, so a kind left behind could
    // still mark the song after they are gone.
    songKind = 0;
    return 1;
}

// Drops texts, track infos and maps but leaves songEndTick, ticksPerQuarter and the note tables.
// Until maps are made again, TickToTime gives -1 and the key getters -100.
void ScoreData::ClearContents() {
    title.reset();
    subTitle.reset();
    firstTrackName.reset();
    maker.reset();
    composer.reset();
    singer.reset();
    tempoText.reset();
    ClearTrackInfos();
    meterMap.reset();
    tempoMap.reset();
    keyMap.reset();
    chords.reset();
    ludes.reset();
    lyrics.reset();
}
