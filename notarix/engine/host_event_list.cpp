// Engine: checks a host-given song and copies it into the engine's event classes for the staff.
#include "engine/host_event_list.h"

namespace {

constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kDataMax = 0x7F;
constexpr int32_t kMaxDivision = 0x7FFF;

// The upper bound leaves out 0xF0 and above, so system messages are refused; 0xFF is handled
// separately as a meta event.
bool IsChannelStatus(uint8_t status) { return status >= 0x80 && status < 0xF0; }

}  // namespace

bool HostEventList::Read(const MidiEventListInfo* info, int count) {
    // Clearing first lets one object be read into repeatedly, and even a refused call drops the
    // earlier song.
    Clear();
    if (info == nullptr || info->events == nullptr || count < 1 || count > kMaxEvents) return false;
    if (info->division < 1 || info->division > kMaxDivision) return false;
    division_ = info->division;
    for (int i = 0; i < count; ++i) {
        if (!Add(info->events[i])) {
            Clear();
            return false;
        }
    }
    // source_ points into this object's own members, so it must stay in place while a staff uses
    // it.
    source_.division = &division_;
    source_.lists = lists_;
    return true;
}

bool HostEventList::Add(const MidiListEvent& in) {
    // Ticks are compared within their own list, so the two lists may overlap in time. Ticks 0,
    // 480, 480 give deltas 0, 480, 0. The check also keeps the subtraction below from going
    // negative.
    if (in.list < 0 || in.list > 1 || in.tick < 0 || in.tick < lastTick_[in.list]) return false;
    const uint32_t delta = static_cast<uint32_t>(in.tick - lastTick_[in.list]);
    std::unique_ptr<CMidiEvent> event;
    if (IsChannelStatus(in.status)) {
        if (in.data1 > kDataMax || in.data2 > kDataMax) return false;
        auto message = std::make_unique<CMidiMessageEvent>(delta, in.status);
        message->data1 = in.data1;
        // For messages with a single data byte the host's second byte is replaced by 0, though it
        // must still pass the range check above.
        message->data2 = message->dataCount > 1 ? in.data2 : 0;
        event = std::move(message);
    } else if (in.status == kMetaStatus) {
        if (in.data1 > kDataMax || in.length < 0 || in.length > kMaxMetaBytes) return false;
        if (in.length > 0 && in.data == nullptr) return false;
        // The total is tested after each addition, so the 64-bit sum cannot run away.
        metaBytes_ += in.length;
        if (metaBytes_ > kMaxTotalMetaBytes) return false;
        auto meta = std::make_unique<CMidiMetaEvent>(delta);
        meta->metaType = in.data1;
        if (in.length > 0) meta->data.assign(in.data, in.data + in.length);
        event = std::move(meta);
    } else {
        return false;
    }
    event->absTick = static_cast<uint32_t>(in.tick);
    event->trackNumber = in.list + 1;
    lastTick_[in.list] = in.tick;
    // The list holds a plain pointer and events_ owns the event. The pointer must be taken before
    // the move, and it stays valid when events_ grows, because the event itself does not move.
    lists_[in.list].push_back(event.get());
    events_.push_back(std::move(event));
    return true;
}

void HostEventList::Clear() {
    division_ = 0;
    metaBytes_ = 0;
    lastTick_[0] = lastTick_[1] = 0;
    // The lists are emptied before the events they point to are destroyed.
    lists_[0].clear();
    lists_[1].clear();
    events_.clear();
    source_ = MidiEventLists();
}
