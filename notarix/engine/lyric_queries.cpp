// Lyric lines and chord lines as the interface hands them out.
#include <cstring>

#include "engine/notarix_engine.h"
#include "midi/midi_stream_ex.h"

namespace {
// Chooses between two sources of lines: chord mode reads the pointer array the engine holds, other
// modes ask the stream. GetLyricLine fetches through GetLyricInfos, so both follow the same
// choice, and copies one record out. Without a stream nothing is served, chord lines included.
constexpr int kChordLineMode = 2;
}

LyricLineInfo** CNotarix::GetLyricInfos(int* count, int mode) {
    if (!stream_) return nullptr;
    if (mode == kChordLineMode) {
        if (count) *count = static_cast<int>(chordLinePtrs_.size());
        return chordLinePtrs_.data();
    }
    return stream_->LyricLines(mode, count);
}

int CNotarix::GetLyricCount(int mode) {
    if (!stream_) return -1;
    if (mode == kChordLineMode) return static_cast<int>(chordLinePtrs_.size());
    int count = 0;
    stream_->LyricLines(mode, &count);
    return count;
}

int CNotarix::GetLyricLine(int index, LyricLineInfo* out, int mode) {
    if (!stream_ || out == nullptr) return -1;
    int count = 0;
    LyricLineInfo** lines = GetLyricInfos(&count, mode);
    if (lines == nullptr || count <= 0 || index < 0 || index >= count) return -1;
    if (lines[index] != nullptr) {
        std::memcpy(out, lines[index], sizeof(LyricLineInfo));
    } else {
        // A null slot still counts as success: the caller gets an all-zero record and 0, not -1.
        std::memset(out, 0, sizeof(LyricLineInfo));
    }
    return 0;
}
