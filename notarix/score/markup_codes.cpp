// Score stage: decodes the song file's markup messages into staff, note and range marks.
#include <algorithm>

#include "score/base_track.h"

namespace {

// The four kMark actions differ only in which flag word of the ScoreMark receives the value:
// flagsA, flagsB, flagsC or flagsD. The same number therefore means different things under
// different actions.
enum class MarkupAction : uint8_t {
    kStaffMark,  // staff mark with the given value
    kDrumKit,    // flags become 0x100, staff mark 8
    kSetFlags,   // flags become the given word
    kMarkA,
    kMarkB,
    kMarkC,
    kMarkD,
    kRange,
    kKeepRests,  // the song stops extending notes over rests; staff mark 0
};

// The meaning of value depends on the action: a staff mark number, a whole flags word or a bit for
// one flag word. kRange and kKeepRests do not read it.
struct MarkupCode {
    MarkupAction action;
    uint32_t value;
};

using A = MarkupAction;

// Key-pressure key 0: the pressure byte is the code.
constexpr MarkupCode kMarkupCodes[0x7F] = {
    /* 0x00 */ {A::kStaffMark, 1}, {A::kDrumKit, 0x100}, {A::kStaffMark, 0}, {A::kStaffMark, 0},
    /* 0x04 */ {A::kSetFlags, 0x2000}, {A::kSetFlags, 0x4000}, {A::kStaffMark, 0}, {A::kStaffMark, 0},
    /* 0x08 */ {A::kStaffMark, 0}, {A::kStaffMark, 0}, {A::kStaffMark, 0}, {A::kStaffMark, 0},
    /* 0x0C */ {A::kStaffMark, 0}, {A::kStaffMark, 0}, {A::kStaffMark, 0}, {A::kStaffMark, 0},
    /* 0x10 */ {A::kStaffMark, 0}, {A::kStaffMark, 0}, {A::kMarkD, 0x2}, {A::kMarkD, 0x4},
    /* 0x14 */ {A::kMarkA, 0x4000}, {A::kMarkA, 0x8000}, {A::kMarkA, 0x10000}, {A::kMarkA, 0x20000},
    /* 0x18 */ {A::kMarkA, 0x40000}, {A::kMarkA, 0x80000}, {A::kMarkC, 0x800}, {A::kMarkC, 0x1000},
    /* 0x1C */ {A::kMarkC, 0x2000}, {A::kMarkC, 0x4000}, {A::kMarkC, 0x8000}, {A::kMarkC, 0x10000},
    /* 0x20 */ {A::kMarkC, 0x20000}, {A::kMarkC, 0x40000}, {A::kMarkC, 0x80000}, {A::kMarkC, 0x100000},
    /* 0x24 */ {A::kMarkB, 0x2000}, {A::kMarkB, 0x4000}, {A::kMarkB, 0x8000}, {A::kMarkB, 0x800},
    /* 0x28 */ {A::kMarkB, 0x8}, {A::kMarkB, 0x10}, {A::kMarkD, 0x8}, {A::kMarkD, 0x10},
    /* 0x2C */ {A::kMarkD, 0x20}, {A::kMarkD, 0x40}, {A::kMarkB, 0x100}, {A::kMarkB, 0x200},
    /* 0x30 */ {A::kMarkB, 0x400}, {A::kMarkB, 0x1000}, {A::kMarkA, 0x800000}, {A::kMarkA, 0x1000000},
    /* 0x34 */ {A::kMarkA, 0x2000000}, {A::kMarkA, 0x4000000}, {A::kMarkC, 0x1}, {A::kMarkC, 0x2},
    /* 0x38 */ {A::kMarkC, 0x4}, {A::kMarkA, 0x2000}, {A::kMarkC, 0x8}, {A::kMarkC, 0x10},
    /* 0x3C */ {A::kMarkC, 0x20}, {A::kMarkC, 0x800000}, {A::kMarkC, 0x1000000}, {A::kMarkA, 0x1},
    /* 0x40 */ {A::kMarkA, 0x2}, {A::kMarkA, 0x4}, {A::kMarkA, 0x8}, {A::kMarkA, 0x10},
    /* 0x44 */ {A::kMarkA, 0x20}, {A::kMarkA, 0x40}, {A::kMarkA, 0x80}, {A::kMarkA, 0x200},
    /* 0x48 */ {A::kMarkA, 0x100}, {A::kMarkA, 0x400}, {A::kMarkA, 0x800}, {A::kMarkA, 0x1000},
    /* 0x4C */ {A::kMarkC, 0x2000000}, {A::kMarkC, 0x4000000}, {A::kMarkC, 0x8000000}, {A::kMarkC, 0x10000000},
    /* 0x50 */ {A::kMarkC, 0x20000000}, {A::kMarkC, 0x40000000}, {A::kMarkC, 0x80000000}, {A::kMarkD, 0x1},
    /* 0x54 */ {A::kMarkD, 0x4000}, {A::kKeepRests, 0}, {A::kMarkC, 0x40}, {A::kMarkC, 0x80},
    /* 0x58 */ {A::kMarkC, 0x100}, {A::kMarkC, 0x200}, {A::kMarkC, 0x400}, {A::kMarkA, 0x8000000},
    /* 0x5C */ {A::kMarkA, 0x10000000}, {A::kMarkA, 0x20000000}, {A::kMarkA, 0x40000000}, {A::kMarkA, 0x80000000},
    /* 0x60 */ {A::kMarkB, 0x1}, {A::kMarkB, 0x2}, {A::kMarkB, 0x4}, {A::kMarkC, 0x200000},
    /* 0x64 */ {A::kMarkC, 0x400000}, {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0},
    /* 0x68 */ {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0},
    /* 0x6C */ {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0},
    /* 0x70 */ {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0}, {A::kRange, 0},
    /* 0x74 */ {A::kMarkD, 0x8000}, {A::kMarkD, 0x80}, {A::kMarkD, 0x100}, {A::kMarkD, 0x200},
    /* 0x78 */ {A::kRange, 0}, {A::kRange, 0}, {A::kMarkD, 0x400}, {A::kMarkD, 0x800},
    /* 0x7C */ {A::kMarkD, 0x1000}, {A::kMarkD, 0x2000}, {A::kMarkB, 0x20},
};

// Pairs a pressure code with the number stored in RangeMark::code.
struct RangeCode {
    int markup;
    int range;
};

// Two runs of codes share numbers: 0x65 and 0x6D both give range 1, and only the first run reaches
// 8. Each kRange entry of kMarkupCodes needs a row here, because AddRangeMark silently ignores a
// code it does not find.
constexpr RangeCode kRangeCodes[] = {
    {0x65, 1}, {0x66, 2}, {0x67, 3}, {0x68, 4}, {0x69, 5}, {0x6A, 6}, {0x6B, 7}, {0x6C, 8},
    {0x6D, 1}, {0x6E, 2}, {0x6F, 3}, {0x70, 4}, {0x71, 5}, {0x72, 6}, {0x73, 7},
    {0x78, 100}, {0x79, 200},
};

// These two are values of the type argument of AddMarkupEvent, not MIDI status bytes.
constexpr int kKeyPressure = 2;
constexpr int kControlChange = 3;
constexpr int kMarkupKey = 0;
constexpr int kGraceKey = 1;
constexpr int kVoiceKeyUpper = 0x25;
constexpr int kVoiceKeyLower = 0x19;
// Controller 64 is the sustain pedal in the MIDI standard.
constexpr int kSustainPedal = 64;

}  // namespace

// Narrows an event down by type, then by key or controller, then by pressure. Whatever is not
// recognised on the way ends as staff mark 0, which AddStaffMark drops when the list already ends
// with that mark.
void CKBaseTrack::AddMarkupEvent(int tick, int data1, int type, int data2) {
    if (type == kControlChange) {
        // A change across the middle of the pedal's travel is a press or a release, whatever the
        // values; a press deeper or a release further, or a release never pressed, draws nothing.
        if (data1 == kSustainPedal) {
            // Finds the first change later than tick, so the one before it is the pedal state in
            // force, and no earlier change counts as up. With changes at 0 and 480, an event at
            // 240 is compared with the one at 0.
            const auto before = std::upper_bound(sustainPedal.begin(), sustainPedal.end(), tick,
                                                 [](int t, const SustainPedalChange& c) { return t < c.tick; });
            const bool wasDown = before != sustainPedal.begin() && (before - 1)->Down();
            // Clamped just as AddSustainPedalChange does it, so the state tested is the state
            // stored. A bare cast would turn 300 into 44 instead of 127.
            const bool down = SustainPedalChange{tick, static_cast<uint8_t>(std::clamp(data2, 0, 127))}.Down();
            // Must come after wasDown is read: the insertion invalidates the iterator, and a later
            // lookup at this tick would find the new change itself.
            AddSustainPedalChange(tick, data2);
            if (down != wasDown) {
                AddMark(tick, 0, down ? ScoreMark::kPedalDown : ScoreMark::kPedalUp, 0, 0, 0);
                return;
            }
        }
        // Reached by other controllers and by pedal changes that leave the up or down state as it
        // was.
        AddStaffMark(tick, 0, 0);
        return;
    }
    if (type != kKeyPressure) {
        AddStaffMark(tick, 0, 0);
        return;
    }
    switch (data1) {
        case kMarkupKey: break;
        // For keys other than 0 the pressure travels as the mark's value and the key chooses the
        // bit. No entry of kMarkupCodes sets these three bits, so such marks stay distinct from
        // table marks.
        case kGraceKey: AddMark(tick, data2, 0x400000, 0, 0, 0); return;
        case kVoiceKeyUpper: AddMark(tick, data2, 0, 0x40, 0, 0); return;
        case kVoiceKeyLower: AddMark(tick, data2, 0, 0x80, 0, 0); return;
        default: AddStaffMark(tick, 0, 0); return;
    }
    // The table has 0x7F entries, so 0x7E is the last index; 0x7F is a possible data byte but lies
    // past the end.
    if (data2 < 0 || data2 > 0x7E) {
        AddStaffMark(tick, 0, 0);
        return;
    }
    // Pressure 0x14, for example, yields kMarkA with 0x4000, which becomes a mark whose flagsA is
    // 0x4000 and whose other words are 0.
    const MarkupCode& code = kMarkupCodes[data2];
    switch (code.action) {
        case A::kStaffMark: AddStaffMark(tick, static_cast<int>(code.value), 0); break;
        case A::kDrumKit:
            // Assigned, not combined: earlier track flags are lost, and the word applies to the
            // whole track whatever the tick.
            flags = code.value;
            AddStaffMark(tick, 8, 0);
            break;
        // Leaves no mark behind. Code 0x04 followed by 0x05 ends with flags 0x4000, as the later
        // word replaces the earlier one.
        case A::kSetFlags: flags = code.value; break;
        case A::kMarkA: AddMark(tick, 0, code.value, 0, 0, 0); break;
        case A::kMarkB: AddMark(tick, 0, 0, code.value, 0, 0); break;
        case A::kMarkC: AddMark(tick, 0, 0, 0, code.value, 0); break;
        case A::kMarkD: AddMark(tick, 0, 0, 0, 0, code.value); break;
        case A::kRange: AddRangeMark(data2, tick, 0); break;
        case A::kKeepRests:
            KeepNotesOffRests();
            AddStaffMark(tick, 0, 0);
            break;
    }
}

// Inserts after changes at the same tick, so the latest arrival there is the one a lookup finds.
// Equal neighbouring values are kept.
void CKBaseTrack::AddSustainPedalChange(int tick, int value) {
    const auto at = std::upper_bound(sustainPedal.begin(), sustainPedal.end(), tick,
                                     [](int t, const SustainPedalChange& c) { return t < c.tick; });
    sustainPedal.insert(at, {tick, static_cast<uint8_t>(std::clamp(value, 0, 127))});
}

// Stores a mark of zero length in tick order, after others at the same tick, and a separate copy
// at the same place in markCopies. Both lists have to be changed together to keep their positions
// matched.
void CKBaseTrack::AddMark(int tick, int value, uint32_t flagsA, uint32_t flagsB, uint32_t flagsC,
                          uint32_t flagsD) {
    auto* mark = new ScoreMark;
    mark->startTick = mark->endTick = tick;
    mark->flagsA = flagsA;
    mark->flagsB = flagsB;
    mark->flagsC = flagsC;
    mark->flagsD = flagsD;
    mark->value = value;
    auto at = std::upper_bound(marks.begin(), marks.end(), tick,
                               [](int t, const std::unique_ptr<ScoreMark>& m) { return t < m->startTick; });
    // Taken as a number before the insertion, which invalidates the iterator. With marks at 0,
    // 480, 480 and 960, a new one at 480 gets position 3.
    const auto position = at - marks.begin();
    marks.emplace(at, mark);
    // The position is capped at the size of markCopies, so a shorter copy list gets the mark at
    // its end. Reading through mark is still valid because marks now owns the object.
    markCopies.emplace(markCopies.begin() + std::min<std::ptrdiff_t>(position, markCopies.size()),
                       new ScoreMark(*mark));
}

void CKBaseTrack::AddStaffMark(int tick, int value, int arg) {
    // Compares with the last mark of the list, not with the one before tick. A series of equal
    // events thus leaves one mark, while the first event is stored even if its value is 0.
    if (!staffMarks.empty() && staffMarks.back()->value == value && staffMarks.back()->arg == arg) return;
    auto* mark = new StaffMark;
    mark->tick = tick;
    mark->value = value;
    mark->arg = arg;
    auto at = std::upper_bound(staffMarks.begin(), staffMarks.end(), tick,
                               [](int t, const std::unique_ptr<StaffMark>& m) { return t < m->tick; });
    staffMarks.emplace(at, mark);
}

// Translates the code through kRangeCodes; a nonzero arg or an unlisted code adds nothing.
void CKBaseTrack::AddRangeMark(int code, int tick, int arg) {
    if (arg != 0) return;
    for (const RangeCode& entry : kRangeCodes) {
        if (entry.markup == code) {
            ExtendRangeMark(tick, entry.range);
            return;
        }
    }
}

// Inserts a new mark after those at the same tick and leaves existing ones untouched, without
// dropping repeats.
void CKBaseTrack::ExtendRangeMark(int tick, int rangeCode) {
    auto* mark = new RangeMark;
    mark->tick = tick;
    mark->code = rangeCode;
    auto at = std::upper_bound(rangeMarks.begin(), rangeMarks.end(), tick,
                               [](int t, const std::unique_ptr<RangeMark>& m) { return t < m->tick; });
    rangeMarks.emplace(at, mark);
}
