// Filling LyricLineInfo records one character at a time, and their timing pass.
#ifndef NOTARIX_MIDI_LYRIC_LINE_WRITER_H
#define NOTARIX_MIDI_LYRIC_LINE_WRITER_H

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "notarix.h"

// The records of one lyric set and the pointer array handed to hosts.
struct LyricLineSet {
    std::vector<std::unique_ptr<LyricLineInfo>> records;
    std::vector<LyricLineInfo*> lines;  // null for a record without text

    bool Empty() const { return records.empty(); }
    void Clear() {
        records.clear();
        lines.clear();
    }
};

// Number of characters of a record's text.
int LyricLineLength(const LyricLineInfo& line);

// Timing pass: line start and end, and even spreading of characters that share a start.
void TimeLyricLines(LyricLineSet& set);

class LyricLineWriter {
public:
    // Characters of a line; the last slot of the text keeps the NUL.
    static constexpr int kMaxChars = NX_LYRIC_LINE_CHARS - 1;
    // Lines kept per set: far above any song, low enough that a hostile file cannot
    // make gigabytes of 7700-byte records.
    static constexpr size_t kMaxLines = 4096;

    explicit LyricLineWriter(LyricLineSet& set) : set_(set) {}

    // The open record, created zero-filled when none is open.
    LyricLineInfo& Open();
    int Length() const { return length_; }
    bool Full() const { return length_ >= kMaxChars; }
    // Appends a character to the open line; returns its index, -1 when the line is full.
    int Append(char16_t c);
    char16_t CharAt(int i) const;

    void SetStart(int i, int32_t ms);
    void SetEnd(int i, int32_t ms);
    bool HasStart(int i) const { return hasStart_[static_cast<size_t>(i)]; }
    bool HasEnd(int i) const { return hasEnd_[static_cast<size_t>(i)]; }
    void SetSyllable(int i, const char16_t* text, int units);

    // Appends the open record to the set (even without characters) and starts afresh.
    // With fill, characters lacking a start take their end and those lacking an end the next start.
    LyricLineInfo* Store(int32_t type, int32_t verse, bool fill);
    // Drops the open line without storing it.
    void Discard();

    // The last stored record and its character count.
    LyricLineInfo* previous() const { return previous_; }
    void SetPreviousLastEnd(int32_t ms);

private:
    void Reset();

    LyricLineSet& set_;
    std::unique_ptr<LyricLineInfo> open_;
    int length_ = 0;
    std::bitset<NX_LYRIC_LINE_CHARS> hasStart_;
    std::bitset<NX_LYRIC_LINE_CHARS> hasEnd_;
    LyricLineInfo* previous_ = nullptr;
    int previousLength_ = 0;
};

#endif
