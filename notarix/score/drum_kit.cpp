// Drum-kit notes: the percussion key table, the drum layout of a track and the drum filter.
#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"
#include "score/base_track.h"

namespace {

// Places percussion notes on the staff and filters events by percussion key. One constant table,
// searched by key, supplies a note's position, group, head and stem; the filter consults the same
// table, so in a drum layout a key without a row is neither placed nor accepted. The filter takes
// the layout from the track's staff marks, while the mapping checks the layout bit of the note's
// part. Notes must be mapped in ascending index order, because a pedal hi-hat reads what was
// stored for the note before it.
struct DrumKey {
    uint8_t key;
    int8_t position;
    uint8_t group;
    uint8_t head;
    uint8_t stem;  // 1 up, 2 down
};

constexpr uint8_t kUp = 1;
constexpr uint8_t kDown = 2;

// General MIDI percussion keys, searched in this order.
constexpr DrumKey kDrumKit[] = {
    {35, 3, 24, 1, kDown},  {36, 3, 24, 2, kDown},  {37, 7, 25, 3, kUp},    {38, 7, 25, 4, kUp},
    {39, 7, 25, 5, kUp},    {40, 7, 25, 6, kUp},    {50, 9, 26, 7, kUp},    {48, 9, 26, 8, kUp},
    {47, 8, 27, 9, kUp},    {45, 8, 27, 10, kUp},   {43, 5, 28, 11, kUp},   {41, 5, 28, 12, kUp},
    {42, 11, 29, 13, kUp},  {44, 1, 29, 14, kDown}, {46, 11, 29, 15, kUp},  {49, 11, 31, 16, kUp},
    {57, 11, 31, 17, kUp},  {52, 11, 31, 18, kUp},  {55, 11, 31, 19, kUp},  {51, 11, 30, 20, kUp},
    {59, 11, 30, 21, kUp},  {53, 11, 30, 22, kUp},
};

constexpr uint8_t kHandClapHead = 5;
constexpr int32_t kHandClapTag = 40;
constexpr uint8_t kPedalHiHatHead = 14;
constexpr uint8_t kOpenHiHatHead = 15;
constexpr uint32_t kNormalLayoutBit = 1;

const DrumKey* FindDrumKey(int key) {
    for (const DrumKey& row : kDrumKit)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace

void CKBaseTrack::MapDrumNote(int noteIndex) {
    CKScoreNote* note = GetNote(noteIndex);
    if (note == nullptr) return;
    if (const CKScorePart* part = GetPartAtTick(note->tick, nullptr, true))
        if (part->staffLayout & kNormalLayoutBit) return;
    const DrumKey* row = FindDrumKey(note->key);
    if (row == nullptr) return;
    note->position = row->position;
    note->drumGroup = row->group;
    note->drumHead = row->head;
    note->stemDir = row->stem;
    const CKScoreNote* previous = GetNote(noteIndex - 1);
    // A pedal hi-hat right after an open one shares its place: key 44 after key 46 moves from
    // position 1, stem down, to position 11, stem up.
    if (row->head == kPedalHiHatHead && previous != nullptr && previous->drumHead == kOpenHiHatHead) {
        note->position = previous->position;
        note->stemDir = previous->stemDir;
    }
}

int CKBaseTrack::IsDrumLayoutAt(int tick) const {
    if (!IsDrumKit()) return 0;
    const ScoreData* song = GetScoreData();
    // Walking from the back lets the latest applicable mark decide, which relies on the marks
    // being stored in tick order.
    for (auto it = staffMarks.rbegin(); it != staffMarks.rend(); ++it) {
        const StaffMark* mark = it->get();
        if ((mark->value != 1 && mark->value != 8) || mark->arg != 0) continue;
        int32_t measureStart = mark->tick;
        if (song != nullptr && song->meterMap) {
            int32_t start = 0, perMeasure = 0, perBeat = 0, denominator = 0;
            if (song->meterMap->GetMeasureAt(mark->tick, &start, &perMeasure, &perBeat, &denominator) >= 0)
                measureStart = start;
        }
        // A mark governs its whole measure: one at tick 2000 in a measure starting at 1920 already
        // applies at tick 1920.
        if (measureStart <= tick) return mark->value == 8 ? 1 : 0;
    }
    // With no applicable mark, a drum kit uses the drum layout.
    return 1;
}

int CKBaseTrack::IsDrumKitEvent(const CKScoreEvent* event, int key) const {
    if (!IsDrumKit() || event == nullptr) return 0;
    if (IsDrumLayoutAt(event->tick) == 0) return 1;
    const DrumKey* row = FindDrumKey(key);
    if (row == nullptr) return 0;
    // Key 39 needs more than a table row: its event must also carry the hand clap tag.
    if (row->head == kHandClapHead) return event->tag1 == kHandClapTag ? 1 : 0;
    return 1;
}
