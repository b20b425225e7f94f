// A map keyed by addresses.
#ifndef NOTARIX_MIDI_PTR_MAP_H
#define NOTARIX_MIDI_PTR_MAP_H

#include <cstddef>
#include <unordered_map>

template <typename Value>
class PtrMap {
public:
    explicit PtrMap(size_t bucketCount = 17) : bucketCount_(bucketCount) {}

    // Empties the map and gives its storage back.
    void Init() { std::unordered_map<const void*, Value>().swap(entries_); }

    // The entry of the key, with a cleared value (an existing entry is cleared too).
    Value& NewEntry(const void* key) {
        if (entries_.empty()) entries_.reserve(bucketCount_);
        Value& value = entries_[key];
        value = Value();
        return value;
    }

    // False when the key is absent; the last removal gives the storage back.
    bool Remove(const void* key) {
        if (entries_.erase(key) == 0) return false;
        if (entries_.empty()) Init();
        return true;
    }

    Value* Find(const void* key) {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Value* Find(const void* key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }

    size_t Count() const { return entries_.size(); }

private:
    size_t bucketCount_;
    std::unordered_map<const void*, Value> entries_;
};

#endif
