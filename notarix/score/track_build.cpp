// Building a track from its MIDI events: events, notes, clef and measures.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "midi/key_tables.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/score_track.h"

namespace {

// A marker note this long after the last range's end (at 120 per quarter) starts a new range.
constexpr int kMarkerRangeGap = 240;

// Clef values stored in clef, lowerClef and a part's clefs. Each has a centre key below, and
// ChooseClefByRange takes the clef whose centre lies nearest to the mean key.
constexpr int kTrebleClef = 1;
constexpr int kBassClef = 4;
constexpr int kLowBassClef = 5;
constexpr int kTrebleCentre = 67;
constexpr int kBassCentre = 47;
constexpr int kLowBassCentre = 35;

// Both arguments widen to 64 bits before they are added, so a tick or time near the int32 limit
// sticks at that limit instead of wrapping to a negative value.
int32_t SaturatedAdd(int64_t a, int64_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// A transposed key can leave the MIDI range: key 125 moved up by 5 gives 130 and is stored as 127.
uint8_t ClampKey(int key) { return static_cast<uint8_t>(std::clamp(key, 0, 127)); }

// The notes made at one tick, by channel and key: a repeated note-on of a key there is one
// note with the longest length, so a chord of any size holds each key of a channel once. A few
// notes are searched in a list; the table by channel and key is made for a big chord only.
class SameTickNotes {
public:
    // Returns a reference to the slot itself, null when the key is new at this tick, and the
    // caller stores its note there. A further call may grow or clear the storage, so the reference
    // must be used before the next At.
    CKScoreNote*& At(int tick, int channel, int key) {
        if (tick != tick_) {
            // Only the slots used at the old tick are reset, which spares clearing the whole table
            // at each new tick. Once made, the table stays in use for the rest of the track.
            for (const Made& made : made_)
                if (!table_.empty()) table_[made.slot] = nullptr;
            made_.clear();
            tick_ = tick;
        }
        // Channel 1, key 60 gives 1 * 128 + 60 = 188. The masks keep the slot inside the 16 * 128
        // entries of the table.
        const int slot = (channel & 0x0F) * kKeys + (key & 0x7F);
        if (table_.empty()) {
            for (Made& made : made_)
                if (made.slot == slot) return made.note;
            if (made_.size() < kListed) {
                made_.push_back({slot, nullptr});
                return made_.back().note;
            }
            // Reached by the 33rd different key at one tick. The 32 listed notes move into the
            // table, and from here made_ serves just to remember which slots to reset.
            table_.assign(16 * kKeys, nullptr);
            for (const Made& made : made_) table_[made.slot] = made.note;
        }
        if (table_[slot] == nullptr) made_.push_back({slot, nullptr});
        return table_[slot];
    }

private:
    static constexpr int kKeys = 128;
    static constexpr size_t kListed = 32;
    struct Made {
        int slot;
        CKScoreNote* note;
    };
    int tick_ = INT_MIN;
    std::vector<Made> made_;
    std::vector<CKScoreNote*> table_;
};

// The note-offs of each key in event order, chained through the events: a note-on takes the
// first one after it. Costs one index per event whatever keys the track plays.
class PendingNoteOffs {
public:
    // One pass links the note-offs. For offs of key 60 at events 2, 5 and 9, first_[60] is 2,
    // next_[2] is 5, next_[5] is 9 and next_[9] stays -1.
    explicit PendingNoteOffs(const ScoreEventList& events) : next_(events.size(), -1) {
        std::fill(std::begin(first_), std::end(first_), -1);
        int last[128];
        std::fill(std::begin(last), std::end(last), -1);
        for (int i = 0; i < static_cast<int>(events.size()); ++i) {
            if (events[i]->kind != CKScoreEvent::kNoteOff) continue;
            const int key = events[i]->data1 & 0x7F;
            if (last[key] < 0) first_[key] = i;
            else next_[last[key]] = i;
            last[key] = i;
        }
    }

    // The first pending note-off of the key, -1 for none.
    int Front(int key) const { return first_[key & 0x7F]; }
    // The key must still have a pending note-off, because first is used as an index into next_.
    // Check Front for -1 before calling.
    void PopFront(int key) {
        int& first = first_[key & 0x7F];
        first = next_[first];
    }

private:
    // Event index of the first pending note-off by key, -1 when there is none; next_ holds, for a
    // note-off, the index of the following one of the same key.
    int first_[128];
    std::vector<int> next_;
};

}  // namespace

// Multiplies in 64 bits before dividing, to avoid both overflow and lost fractions. With 480 ticks
// per quarter, 240 becomes 240 * 480 / 120 = 960.
int CKBaseTrack::ScaleTicks(int ticksAt120) const {
    return static_cast<int>(static_cast<int64_t>(ticksAt120) * TicksPerQuarter() / 120);
}

// Staff steps that SpellPlayedNote adds to a note's position so that the same pitch lands
// correctly under a bass clef. Other clef values get no shift.
int CKBaseTrack::ClefPositionOffset(int clefValue) {
    if (clefValue == kBassClef) return 12;
    if (clefValue == kLowBassClef) return 19;
    return 0;
}

// Without a song or key map the signature is -100, which callers can tell from the 0 given when
// the map has no entry for the tick. The mode is the entry's minorFlag and is not changed by
// transposing.
void CKBaseTrack::KeySigAt(int tick, int transposeBy, int* keySigOut, int* keyModeOut) const {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || !song->keyMap) {
        *keySigOut = -100;
        *keyModeOut = 0;
        return;
    }
    const BalanceEntry* entry = song->keyMap->EntryAtTick(tick);
    if (entry == nullptr) {
        *keySigOut = 0;
        *keyModeOut = 0;
        return;
    }
    *keySigOut = TransposeKeySig(entry->keyCount, transposeBy, entry->minorFlag);
    *keyModeOut = entry->minorFlag;
}

// Spells a single note with the transposition that BuildNotes stored last. SetPitch has to run
// before the clef offset is added, and the stem direction is taken from the shifted position: 5
// gives 1, 6 gives 2.
void CKBaseTrack::SpellPlayedNote(CKScoreNote* note) const {
    int keySig = 0, keyMode = 0;
    KeySigAt(note->tick, transpose, &keySig, &keyMode);
    note->SetPitch(keySig, spellShift, keyMode);
    note->position = static_cast<int16_t>(note->position + ClefPositionOffset(clef));
    note->stemDir = note->position > 5 ? 2 : 1;
}

// Tracks marker ranges first, then stores the event so that events stays in tick order. BuildNotes
// relies on that order when it pairs note-ons with later note-offs.
void CKBaseTrack::AddEvent(int tick, int kind, int data1, int data2, int tag1, int tag2, int channel) {
    if (kind == CKScoreEvent::kNoteOn && MarkOfVelocity(data2) == VelocityMark::kMarker) {
        openMarkerKey = data1;
        // With 120 ticks per quarter and a last range ending at 1000, a marker at 1240 gives
        // gapStart 1000 and joins that range, while one at 1241 opens a new range. A joined range
        // gets its new end from the note-off.
        const int64_t gapStart = static_cast<int64_t>(tick) - ScaleTicks(kMarkerRangeGap);
        if (markerRanges.empty() || markerRanges.back().endTick < gapStart)
            markerRanges.push_back(MarkerRange{tick, tick, data1});
    } else if (kind == CKScoreEvent::kNoteOff && data1 == openMarkerKey && !markerRanges.empty()) {
        // The matching note-off closes the range. Clearing openMarkerKey keeps later note-offs of
        // that key, which belong to ordinary notes, from moving the end again.
        markerRanges.back().endTick = tick;
        openMarkerKey = -1;
    }
    CKScoreEvent event;
    event.tick = tick;
    event.kind = static_cast<uint8_t>(kind);
    event.data1 = static_cast<uint8_t>(data1);
    event.data2 = static_cast<uint8_t>(data2);
    event.tag1 = tag1;
    event.tag2 = tag2;
    event.channel = static_cast<uint8_t>(channel & 0x0F);
    // Events that arrive in order, ties included, are appended without a search.
    if (events.empty() || events.back()->tick <= tick) {
        events.push_back(event);
        return;
    }
    // A late event goes behind those already at its tick, so equal ticks keep their order of
    // arrival. Adding tick 10 to 0, 10, 10, 20 inserts at index 3.
    auto at = std::upper_bound(events.begin(), events.end(), tick,
                               [](int t, const CKScoreEvent* e) { return t < e->tick; });
    events.insert(static_cast<size_t>(at - events.begin()), event);
}

// Inserts the mark behind others at the same tick. A null text still adds a mark.
void CKBaseTrack::AddTextMark(int tick, const char* text) {
    auto* mark = new TextMark;
    mark->tick = tick;
    if (text != nullptr) {
        // Looking one byte past the limit is enough to learn that the text is too long, without
        // reading a long string to its end.
        size_t n = strnlen(text, kTextMarkBytes + 1);
        if (n > kTextMarkBytes) {
            // The cut must not split a UTF-8 character. While the first dropped byte is a
            // continuation byte, n steps back, so a two-byte character with one byte inside the
            // limit is dropped whole.
            n = kTextMarkBytes;
            while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        }
        std::memcpy(mark->text, text, n);
        mark->text[n] = '\0';
    }
    auto at = std::upper_bound(textMarks.begin(), textMarks.end(), tick,
                               [](int t, const std::unique_ptr<TextMark>& m) { return t < m->tick; });
    textMarks.emplace(at, mark);
}

// Works in four steps: pair note-ons with note-offs, turn leftover runs of four events into notes,
// choose the clef, then spell the notes. The events themselves are left unchanged.
void CKBaseTrack::BuildNotes(int transposeBy, int keySigArg, int keyModeArg) {
    firstKeySig = static_cast<int16_t>(keySigArg);
    firstKeyMode = static_cast<uint16_t>(keyModeArg);
    spellShift = 0;
    const ScoreData* song = GetScoreData();
    const int count = static_cast<int>(events.size());
    // One flag for each event, set once a note has claimed it. The second pass looks just at
    // events still unclaimed here.
    std::vector<bool> paired(count, false);
    // Start values outside the key range: if no event is counted, minKey ends as 200 and maxKey as
    // -1. The range is taken from the event keys before transposition.
    int lowest = 200;
    int highest = -1;

    PendingNoteOffs offs(events);

    const bool drum = IsDrumKit();
    SameTickNotes sameTick;
    for (int i = 0; i < count; ++i) {
        const CKScoreEvent* e = events[i];
        if (drum && !IsDrumKitEvent(e, e->data1)) continue;
        if (e->kind == CKScoreEvent::kNoteOn && !paired[i]) {
            const int key = e->data1;
            while (offs.Front(key) >= 0 && (offs.Front(key) < i || paired[offs.Front(key)])) offs.PopFront(key);
            // Note-offs that precede this note-on were dropped just above. With offs of the key at
            // events 1 and 7 and the note-on at 3, event 1 is discarded and 7 is taken. A note-on
            // with no later off makes no note here but still counts in the key range.
            if (offs.Front(key) >= 0) {
                const int off = offs.Front(key);
                offs.PopFront(key);
                paired[i] = paired[off] = true;
                CKScoreNote*& same = sameTick.At(e->tick, e->channel, e->data1);
                if (same != nullptr) {
                    // A repeated note-on takes its own note-off but adds no second note. Lengths
                    // 480 and then 960 leave one note of 960 with the velocity of the longer one.
                    if (events[off]->tick - e->tick > same->duration) {
                        same->duration = events[off]->tick - e->tick;
                        same->velocity = e->data2;
                    }
                    continue;
                }
                auto* note = new CKScoreNote;
                // Where the drum layout at this tick is 1 the key is kept as played; otherwise the
                // transposition applies to drum tracks too.
                const bool keepKey = drum && IsDrumLayoutAt(e->tick) == 1;
                note->key = ClampKey(e->data1 + (keepKey ? 0 : transposeBy));
                note->tick = e->tick;
                note->duration = events[off]->tick - e->tick;
                note->time = song != nullptr ? song->TickToTime(e->tick) : 0;
                note->velocity = e->data2;
                note->flags = CKScoreNote::kFromEventPair | CKScoreNote::kSounding;
                InsertNote(note);
                // Remembered so that a repeat of this key at the same tick can lengthen the
                // inserted note in place.
                same = note;
            }
        }
        lowest = std::min<int>(lowest, e->data1);
        highest = std::max<int>(highest, e->data1);
    }

    if (!drum) {
        // Looks for four neighbouring unclaimed events with the same key and tick, the first
        // having data2 of 0, and makes one note from them. Its length is one base unit of the
        // song, or 1 without a song.
        for (int i = 0; i + 4 < count; ++i) {
            const CKScoreEvent* e = events[i];
            if (paired[i] || e->data2 != 0) continue;
            bool four = true;
            for (int k = 1; k < 4 && four; ++k) {
                const CKScoreEvent* other = events[i + k];
                four = !paired[i + k] && other->data1 == e->data1 && other->tick == e->tick;
            }
            if (!four) continue;
            // Claiming all four keeps the next start positions from finding an overlapping run. A
            // run at tick 0 is claimed as well but makes no note.
            for (int k = 0; k < 4; ++k) paired[i + k] = true;
            if (e->tick > 0) {
                auto* note = new CKScoreNote;
                note->key = ClampKey(e->data1 + transposeBy);
                note->tick = e->tick;
                note->duration = song != nullptr ? song->TicksPerBaseUnit() : 1;
                note->time = song != nullptr ? song->TickToTime(e->tick) : 0;
                note->flags = CKScoreNote::kSounding;
                InsertNote(note);
            }
        }
    }
    minKey = lowest;
    maxKey = highest;

    // The clef comes from the first source that applies: the chosen clef, the source track, the
    // fixed-clef flags, the range of the notes, then treble. The range needs notes, so this has to
    // follow the pairing above.
    bool rangeDecided = false;
    if (chosenClef != 0) clef = chosenClef;
    else if (sourceTrack != nullptr) clef = sourceTrack->clef;
    else if (flags & kFixedTreble) clef = kTrebleClef;
    else if (flags & kFixedBass) clef = kBassClef;
    else if (flags & kLowBass) clef = kLowBassClef;
    else if ((voice & 0x200) && !notes.empty()) rangeDecided = ChooseClefByRange() != 0;
    else clef = kTrebleClef;
    if (!rangeDecided) {
        lowerClef = kBassClef;
        clefExtra = 0;
    }

    // Notes come in tick order: most of them share the key signature of the note before.
    const CKMngBalance* keys = song != nullptr ? song->keyMap.get() : nullptr;
    const BalanceEntry* lastKey = nullptr;
    int keySigValue = 0, keyModeValue = 0;
    for (auto& note : notes) {
        // The key signature is read at the note's last tick, so a note held into a key change
        // takes the new key: tick 400 with length 480 looks at 879. The floor of 0 covers an empty
        // note at tick 0.
        const int tick = std::max(0, SaturatedAdd(note->tick, int64_t{note->duration} - 1));
        const BalanceEntry* key = keys != nullptr ? keys->EntryAtTick(tick) : nullptr;
        // With no entry found, KeySigAt is asked again so that it sets its own fallback values
        // instead of leaving those of an earlier note.
        if (key == nullptr || key != lastKey) KeySigAt(tick, transposeBy, &keySigValue, &keyModeValue);
        lastKey = key;
        note->SetPitch(keySigValue, spellShift, keyModeValue);
    }
    // Kept for SpellPlayedNote, which must spell later notes with the same transposition.
    transpose = transposeBy;
}

// Picks the clef from the mean key and returns 1, or returns 0 and leaves the clef alone when
// there are no notes.
int CKBaseTrack::ChooseClefByRange() {
    if (notes.empty()) return 0;
    int64_t sum = 0, drumSum = 0;
    int64_t n = 0, drumN = 0;
    const bool drum = IsDrumKit();
    for (const auto& note : notes) {
        // Keys kept as drum layout numbers are summed apart and decide just when there are no
        // other notes, so they don't pull the mean of pitched notes.
        if (drum && IsDrumLayoutAt(note->tick) == 1) {
            drumSum += note->key;
            ++drumN;
        } else {
            sum += note->key;
            ++n;
        }
    }
    // The early return for an empty list means that at least one of the two counts is above zero,
    // so the division is defined.
    const int mean = static_cast<int>(n > 0 ? sum / n : drumSum / drumN);
    const int toTreble = std::abs(mean - kTrebleCentre);
    const int toBass = std::abs(mean - kBassCentre);
    const int toLowBass = std::abs(mean - kLowBassCentre);
    // Ties go to the higher clef. Mean 57 is 10 from both treble and bass and stays treble; 41 is
    // 6 from both bass and low bass and becomes bass; 40 becomes low bass.
    clef = kTrebleClef;
    if (toBass < toTreble) clef = kBassClef;
    if (toLowBass < std::min(toBass, toTreble)) clef = kLowBassClef;
    lowerClef = kBassClef;
    clefExtra = 0;
    return 1;
}

namespace {

// Latest end over the parts appended in one build. Starting from 0, it can't lower the song's
// maxima when nothing was appended.
struct PartExtent {
    int32_t endTime = 0;
    int32_t endTick = 0;
};

// Adds the measures of one meter entry to the track, which owns them. fromMeasure counts from the
// entry's own first measure, and a negative value starts at 0.
void AppendMeasures(CKBaseTrack* track, const MeterEntry* entry, int fromMeasure, uint32_t layout,
                           PartExtent* extent) {
    for (int k = std::max(0, fromMeasure); k < entry->measureCount; ++k) {
        auto* part = new CKScorePart;
        part->Reset();
        part->SetMeasure(track, k, entry);
        part->staffLayout = layout;
        extent->endTime = std::max(extent->endTime, SaturatedAdd(part->startTime, part->durationTime));
        extent->endTick = std::max(extent->endTick, SaturatedAdd(part->startTick, part->length));
        track->parts.emplace_back(part);
    }
}

// Goes through the key entries from last to first, each filling its part up to the one before the
// next entry. With 8 parts and entries in parts 0 and 4, the later fills 4 to 7 and the earlier 0
// to 3. Parts before firstPart are not written.
void ApplyKeySignatures(CKBaseTrack* track, int firstPart, bool transposed, int transposeBy) {
    const ScoreData* song = track->GetScoreData();
    if (song == nullptr || !song->keyMap || track->parts.empty()) return;
    const CKScorePart* last = track->parts.back().get();
    // Entries beyond the end are looked up at the last tick of the last part.
    const int lastTick = SaturatedAdd(last->startTick, int64_t{last->length} - 1);
    int runEnd = static_cast<int>(track->parts.size()) - 1;
    const auto& entries = song->keyMap->entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const BalanceEntry* entry = it->get();
        int p = -1;
        track->GetPartAtTick(std::min(entry->startTick, lastTick), &p, true);
        if (p < 0) continue;
        const int value = transposed ? TransposeKeySig(entry->keyCount, transposeBy, entry->minorFlag) : entry->keyCount;
        for (int i = std::max(p, firstPart); i <= runEnd; ++i) {
            CKScorePart* part = track->parts[i].get();
            part->keySig = static_cast<int16_t>(value);
            part->keyMode = entry->minorFlag;
            // Marks the part where the entry begins. If that part lies before firstPart, none of
            // the parts filled here is marked.
            part->keyStart = i == p ? 1 : 0;
        }
        // When two entries fall in one part the later one wins, because the earlier then finds its
        // own part past runEnd.
        runEnd = std::min(runEnd, p - 1);
    }
}

}  // namespace

// With create, appends the measures of the meter map and writes the keys untransposed; without it,
// keeps the parts and rewrites their keys with transposeBy. Creating copies the track's clef into
// the parts, so BuildNotes has to choose the clef first.
void CKBaseTrack::BuildParts(bool create, int transposeBy) {
    ScoreData* song = GetScoreData();
    PartExtent extent;
    if (create && song != nullptr && song->meterMap) {
        size_t measures = parts.size();
        for (const auto& entry : song->meterMap->entries)
            measures += static_cast<size_t>(std::max(entry->measureCount, 0));
        parts.reserve(measures);
        for (const auto& entry : song->meterMap->entries)
            AppendMeasures(this, entry.get(), 0, IsDrumKit() ? 8 : 1, &extent);
    }
    BuildVisiblePartList(false);
    if (create && song != nullptr) {
        // The song's maxima are raised, never lowered, so the longest track decides them.
        song->maxPartEndTime = std::max(song->maxPartEndTime, extent.endTime);
        song->maxPartEndTick = std::max(song->maxPartEndTick, extent.endTick);
    }
    ApplyKeySignatures(this, 0, !create, transposeBy);
    if (create) {
        if (song != nullptr) song->maxPartCount = std::max<int32_t>(song->maxPartCount, static_cast<int32_t>(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            CKScorePart* part = parts[i].get();
            part->index = part->visibleIndex = static_cast<int32_t>(i);
            part->clefs[0] = clef;
            part->clefs[1] = kBassClef;
            part->clefExtra = 0;
        }
        if (parts.size() > 1) CKScorePart::MarkPickup(parts[0].get(), parts[1].get());
    }
}

// Replaces the measures after tick 0 and keeps leading parts that end at or before it. Nothing
// happens until the song has a positive maxPartEndTick.
void CKBaseTrack::RebuildParts() {
    ScoreData* song = GetScoreData();
    if (song == nullptr || song->maxPartEndTick < 1) return;
    while (!parts.empty()) {
        const CKScorePart* last = parts.back().get();
        if (int64_t{last->startTick} + last->length <= 0) break;
        parts.pop_back();
    }
    const int n = static_cast<int>(parts.size());
    visibleStart = n;
    PartExtent extent;
    if (song->meterMap) {
        bool supplying = false;
        for (const auto& entry : song->meterMap->entries) {
            // Skips entries wholly covered by the n kept parts. With n = 2, an entry of 1 measure
            // from 0 is skipped, and one of 4 measures from 1 starts at its measure 1. Later
            // entries are used from their start.
            if (!supplying && int64_t{entry->firstMeasure} + entry->measureCount <= n) continue;
            AppendMeasures(this, entry.get(), supplying ? 0 : n - entry->firstMeasure, 1, &extent);
            supplying = true;
        }
    }
    for (int i = n; i < static_cast<int>(parts.size()); ++i) {
        parts[i]->clefs[0] = clef;
        parts[i]->clefs[1] = kBassClef;
        parts[i]->clefExtra = 0;
    }
    BuildVisiblePartList(false);
    song->maxPartEndTime = std::max(song->maxPartEndTime, extent.endTime);
    song->maxPartEndTick = std::max(song->maxPartEndTick, extent.endTick);
    // Starts at n, so the kept parts hold on to their key signatures.
    ApplyKeySignatures(this, n, false, 0);
    song->maxPartCount = std::max<int32_t>(song->maxPartCount, static_cast<int32_t>(parts.size()));
    for (int i = n; i < static_cast<int>(parts.size()); ++i) parts[i]->index = parts[i]->visibleIndex = i;
    // Needed again only if one of the first two parts is new.
    if (n < 2 && parts.size() > 1) CKScorePart::MarkPickup(parts[0].get(), parts[1].get());
}

void CKBaseTrack::CopyEventsFrom(const CKScoreTrack* source) {
    CopyEventListFrom(source);
    CopyMarkListsFrom(source);
}

// Adds to the events already here. Going through AddEvent merges them by tick and updates the
// marker ranges, and the events take the source track's tags instead of their own. Copying from
// itself is refused, since the list would grow while being read.
void CKBaseTrack::CopyEventListFrom(const CKScoreTrack* source) {
    if (source == nullptr || source == this) return;
    events.reserve(events.size() + source->events.size());
    for (const auto& e : source->events)
        AddEvent(e->tick, e->kind, e->data1, e->data2, source->eventTag1, source->eventTag2, e->channel);
}

void CKBaseTrack::CopyMarkListsFrom(const CKScoreTrack* source) {
    if (source == nullptr || source == this) return;
    for (const auto& m : source->marks) AddMark(m->startTick, m->value, m->flagsA, m->flagsB, m->flagsC, m->flagsD);
    for (const SustainPedalChange& c : source->sustainPedal) AddSustainPedalChange(c.tick, c.value);
    for (const auto& t : source->textMarks) AddTextMark(t->tick, t->text);
    for (const auto& s : source->staffMarks) AddStaffMark(s->tick, s->value, s->arg);
    for (const auto& r : source->rangeMarks) {
        // A range mark is copied whole and placed behind others at its tick, so the two tracks
        // share no marks.
        auto* mark = new RangeMark(*r);
        auto at = std::upper_bound(rangeMarks.begin(), rangeMarks.end(), mark->tick,
                                   [](int t, const std::unique_ptr<RangeMark>& x) { return t < x->tick; });
        rangeMarks.emplace(at, mark);
    }
}

// Unlike CopyMarkListsFrom, this replaces the marks, text marks, range marks and marker ranges.
// The copies are appended directly because the source's order is kept. Staff marks and pedal
// changes are not touched.
void CKBaseTrack::CopyMarksFromSource() {
    if (sourceTrack == nullptr) return;
    const CKBaseTrack* source = sourceTrack;
    marks.clear();
    textMarks.clear();
    rangeMarks.clear();
    for (const auto& m : source->marks) marks.emplace_back(new ScoreMark(*m));
    for (const auto& t : source->textMarks) textMarks.emplace_back(new TextMark(*t));
    for (const auto& r : source->rangeMarks) rangeMarks.emplace_back(new RangeMark(*r));
    markerRanges = source->markerRanges;
}
