// A host-given song checked and copied into the engine's event classes, ready for the staff.
#ifndef NOTARIX_ENGINE_HOST_EVENT_LIST_H
#define NOTARIX_ENGINE_HOST_EVENT_LIST_H

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_event.h"
#include "notarix.h"

class HostEventList {
public:
    // Bounds on what a host may hand over.
    static constexpr int kMaxEvents = 1 << 20;
    static constexpr int32_t kMaxMetaBytes = 1 << 16;
    static constexpr int64_t kMaxTotalMetaBytes = int64_t{1} << 24;

    // False, keeping nothing, for a null list or event array, a count outside 1..kMaxEvents, a
    // division outside 1..0x7FFF, or any event with a list other than 0 and 1, a negative tick or
    // one below the previous tick of its list, a status that is neither a channel message nor a
    // meta event, a data byte or meta type above 127, or meta data that is missing or too long.
    bool Read(const MidiEventListInfo* info, int count);

    // Valid after a successful Read, as long as this object lives.
    const MidiEventLists* Source() const { return &source_; }

private:
    bool Add(const MidiListEvent& in);
    void Clear();

    int32_t division_ = 0;
    int64_t metaBytes_ = 0;
    int32_t lastTick_[2] = {0, 0};
    std::vector<std::unique_ptr<CMidiEvent>> events_;
    MidiEventPtrList lists_[2];
    MidiEventLists source_;
};

#endif
