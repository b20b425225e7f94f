// Lines of chord-symbol text, one per lyric line, timed like the lyric lines they follow.
#include <cstring>

#include "engine/notarix_engine.h"
#include "midi/midi_stream_ex.h"
#include "midi/mng_code.h"
#include "midi/mng_tempo.h"
#include "midi/text_encoding.h"

namespace {

// Extends linearly from the start of the tempo entry in force: with an entry at tick 480, time 500
// and 0.5 ms per tick, tick 960 gives 740. Where no entry is found, an earlier tick is reckoned
// back from the first entry, any other from the last. Without tempo entries the time is 0.
int32_t TickTime(const CKMngTempo* tempo, int32_t tick) {
    if (tempo == nullptr || tempo->entries.empty()) return 0;
    const CKMngTempo::TempoEntry* e = tempo->FindEntry(tick);
    if (e == nullptr) e = tick < tempo->entries.front()->startTick ? tempo->entries.front().get()
                                                                   : tempo->entries.back().get();
    return TruncToInt32(e->startTime + (static_cast<double>(tick) - e->startTick) * e->msPerTick);
}

}  // namespace

namespace notarix {

// Appends UTF-16 units up to the line's capacity, never ending inside a surrogate pair.
int AppendChordText(LyricLineInfo* line, int used, const std::u16string& text, int32_t time) {
    const int capacity = NX_LYRIC_LINE_CHARS - 1;
    for (size_t i = 0; i < text.size() && used < capacity; ++i) {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A high surrogate goes in only when its partner exists and still fits: at capacity 10
        // with 9 used, 9 + 2 exceeds 10 and the text stops there.
        if (high && (used + 2 > capacity || i + 1 >= text.size())) break;
        line->text[used] = c;
        line->charStart[used] = time;
        line->charEnd[used] = time;
        ++used;
    }
    return used;
}

}  // namespace notarix

// One forward cursor walks the chords across all lyric lines, so entries must be in ascending tick
// order. Lyric lines after the last chord get no chord line.
void CNotarix::BuildChordLines(const CMidiStreamEx* stream) {
    chordLines_.clear();
    chordLinePtrs_.clear();
    if (stream == nullptr || !staff_ || !staff_->scoreData || !staff_->scoreData->chords) return;
    int count = 0;
    LyricLineInfo** lines = const_cast<CMidiStreamEx*>(stream)->LyricLines(0, &count);
    if (lines == nullptr || count <= 0) return;
    const CKMngCode& chords = *staff_->scoreData->chords;
    const CKMngTempo* tempo = staff_->scoreData->tempoMap.get();
    const CKMidiEditor& measures = *staff_;

    size_t next = 0;
    std::unique_ptr<LyricLineInfo> current;
    int used = 0;
    int prevEndMeasure = -1;
    int32_t prevEnd = 0;
    auto finish = [&]() {
        // A lyric line without chords still gets an empty line, which keeps later chord lines in
        // step with their lyric lines.
        if (!current) current = std::make_unique<LyricLineInfo>();
        if (used > 0) {
            current->startTime = current->charStart[0];
            current->endTime = current->charEnd[used - 1];
        }
        chordLines_.push_back(std::move(current));
        used = 0;
    };
    for (int i = 0; i < count; ++i) {
        const LyricLineInfo* line = lines[i];
        if (line == nullptr) continue;
        int32_t spanStart = line->startTime;
        int32_t spanEnd = line->endTime;
        const int m = measures.MeasureAtTime(spanStart);
        // In a measure the previous line did not reach, chords count from the barline, even before
        // the first syllable. In a shared measure they count from the previous line's end.
        if (m >= 0 && m > prevEndMeasure) {
            spanStart = measures.MeasureStartTime(m);
        } else if (m >= 0 && m == prevEndMeasure) {
            spanStart = prevEnd;
        }
        const int e = measures.MeasureAtTime(line->endTime);
        const LyricLineInfo* nextLine = nullptr;
        for (int j = i + 1; j < count && nextLine == nullptr; ++j) nextLine = lines[j];
        if (nextLine != nullptr) {
            const int nextStart = measures.MeasureAtTime(nextLine->startTime);
            // Chords in a gap stay with the earlier line for at most three measures: ending in 4
            // with the next starting in 10 gives min(9, 7), the end of measure 7.
            const int32_t end = nextStart > e ? measures.MeasureEndTime(std::min(nextStart - 1, e + 3)) : -1;
            if (end >= 0) spanEnd = end;
        }
        while (next < chords.entries.size()) {
            const CodeEntry* c = chords.entries[next].get();
            const int32_t t = TickTime(tempo, c->startTick);
            if (t < spanStart) {
                ++next;
                continue;
            }
            // The chord is not consumed here; the next lyric line tests it again.
            if (t >= spanEnd) {
                finish();
                break;
            }
            if (!current) current = std::make_unique<LyricLineInfo>();
            std::string text = std::string(c->shownRoot) + c->shownQuality;
            used = notarix::AppendChordText(current.get(), used, Utf8ToUtf16String(text.c_str()), t);
            ++next;
        }
        // One less than the end time, so a line ending exactly on a barline counts as ending in
        // the measure before.
        prevEndMeasure = measures.MeasureAtTime(line->endTime - 1);
        prevEnd = line->endTime;
    }
    // The last chord may run out before a later one closes its line, so the open line is closed
    // here.
    if (current) finish();
    for (auto& l : chordLines_) chordLinePtrs_.push_back(l.get());
}

LyricLineInfo** CNotarix::ChordLines(int* count) {
    if (count) *count = static_cast<int>(chordLinePtrs_.size());
    return chordLinePtrs_.empty() ? nullptr : chordLinePtrs_.data();
}
