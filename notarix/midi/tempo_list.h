// The tempo list shared by all tracks of one file, sorted by tick.
#ifndef NOTARIX_MIDI_TEMPO_LIST_H
#define NOTARIX_MIDI_TEMPO_LIST_H

#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

struct TempoEntry {
    uint32_t tick = 0;
    uint32_t usPerQuarter = 0;
};

class TempoList {
public:
    using Map = std::multimap<uint32_t, uint32_t>;  // tick -> microseconds per quarter

    // Inserts after every entry whose tick is not greater: equal ticks keep arrival order.
    void Add(uint32_t tick, uint32_t usPerQuarter) { entries_.emplace_hint(entries_.upper_bound(tick), tick, usPerQuarter); }
    // The ticks before the first tempo the file gives go at that tempo, as on the song's tempo
    // map: the opening entry, which the first track read puts in, takes the value of the next.
    void OpenAtFirstTempo() {
        if (entries_.size() >= 2) entries_.begin()->second = std::next(entries_.begin())->second;
    }
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    Map::const_iterator begin() const { return entries_.begin(); }
    Map::const_iterator end() const { return entries_.end(); }
    std::vector<TempoEntry> Entries() const;

private:
    Map entries_;
};

inline std::vector<TempoEntry> TempoList::Entries() const {
    std::vector<TempoEntry> out;
    out.reserve(entries_.size());
    for (const auto& [tick, us] : entries_) out.push_back({tick, us});
    return out;
}

#endif
