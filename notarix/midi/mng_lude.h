// Time ranges of prelude, interludes, postlude and verse segments, with a type code and a label.
#ifndef NOTARIX_MIDI_MNG_LUDE_H
#define NOTARIX_MIDI_MNG_LUDE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScoreData;

struct LudeEntry {
    int32_t start = -1;
    int32_t end = -1;
    uint8_t type = 0;
    std::optional<std::string> label;

    void Reset();
};

class CKMngLude {
public:
    explicit CKMngLude(ScoreData* owner) : owner(owner) {}

    // Placed right after the last entry that ends at or before start, else in front.
    LudeEntry* Add(int32_t start, int32_t end, uint8_t type, const char* text);
    const LudeEntry* GetAt(int32_t index) const;
    int Clear();

    std::vector<std::unique_ptr<LudeEntry>> entries;
    ScoreData* owner;
};

#endif
