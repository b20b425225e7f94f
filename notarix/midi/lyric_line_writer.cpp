// MIDI layer: fills lyric line records one character at a time, and their timing pass.
#include "midi/lyric_line_writer.h"

#include <algorithm>
#include <cmath>

// Builds lyric records through LyricLineWriter and then times a whole set. Characters are appended
// to one open record, given starts and ends by index, and handed to the set by Store, after which
// only the last character's end can still be changed through the writer. TimeLyricLines must run
// after the cutters finish, because it reads those ends and fills the pointer array.
int LyricLineLength(const LyricLineInfo& line) {
    int n = 0;
    while (n < NX_LYRIC_LINE_CHARS && line.text[n] != 0) ++n;
    return n;
}

void TimeLyricLines(LyricLineSet& set) {
    // Keeps one slot per record, so indices match; records without text stay null.
    set.lines.assign(set.records.size(), nullptr);
    for (size_t r = 0; r < set.records.size(); ++r) {
        LyricLineInfo* line = set.records[r].get();
        const int n = line ? LyricLineLength(*line) : 0;
        if (n == 0) continue;
        line->startTime = line->charStart[0];
        line->endTime = line->charEnd[n - 1];
        for (int i = 0; i < n;) {
            if (line->text[i] == u' ') {
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && line->charStart[j] == line->charStart[i]) ++j;
            const int count = j - i;
            const double s = line->charStart[i];
            // Both bounds are read before the loop overwrites them.
            const double e = line->charEnd[j - 1];
            for (int k = 0; count > 1 && k < count; ++k) {
                // Three characters from 1000 to 2000 end at 1333, 1667 and 2000, each starting
                // where the one before ended.
                line->charEnd[i + k] = static_cast<int32_t>(s + std::trunc((k + 1) * (e - s) / count + 0.5));
                if (k > 0) line->charStart[i + k] = line->charEnd[i + k - 1];
            }
            i = j;
        }
        set.lines[r] = line;
    }
}

LyricLineInfo& LyricLineWriter::Open() {
    if (!open_) open_ = std::make_unique<LyricLineInfo>();
    return *open_;
}

int LyricLineWriter::Append(char16_t c) {
    // Stopping one short leaves the last slot zero, which terminates the text.
    if (Full()) return -1;
    Open().text[length_] = c;
    return length_++;
}

char16_t LyricLineWriter::CharAt(int i) const {
    return (open_ && i >= 0 && i < length_) ? open_->text[i] : u'\0';
}

void LyricLineWriter::SetStart(int i, int32_t ms) {
    // Ignoring bad indices lets callers pass i - 1 for the first character, and guarantees that a
    // record is open below.
    if (i < 0 || i >= length_) return;
    open_->charStart[i] = ms;
    hasStart_.set(static_cast<size_t>(i));
}

void LyricLineWriter::SetEnd(int i, int32_t ms) {
    if (i < 0 || i >= length_) return;
    open_->charEnd[i] = ms;
    hasEnd_.set(static_cast<size_t>(i));
}

void LyricLineWriter::SetSyllable(int i, const char16_t* text, int units) {
    if (i < 0 || i >= length_ || text == nullptr) return;
    const int n = std::clamp(units, 0, NX_LYRIC_SYLLABLE_UNITS - 1);
    std::copy(text, text + n, open_->syllables[i]);
    open_->syllables[i][n] = 0;
}

LyricLineInfo* LyricLineWriter::Store(int32_t type, int32_t verse, bool fill) {
    // At the limit the line is dropped and previous_ stays on the last stored record.
    if (set_.records.size() >= kMaxLines) {
        Discard();
        return nullptr;
    }
    LyricLineInfo& line = Open();
    if (fill) {
        // Runs backwards because each gap is filled from the right: a blank takes its start from
        // its end, and the character before it then ends at that start.
        for (int i = length_ - 1; i >= 0; --i) {
            if (!hasEnd_[static_cast<size_t>(i)] && i + 1 < length_) SetEnd(i, line.charStart[i + 1]);
            if (!hasStart_[static_cast<size_t>(i)] && hasEnd_[static_cast<size_t>(i)]) SetStart(i, line.charEnd[i]);
        }
    }
    line.lineType = type;
    line.verse = verse;
    // Taken before the move. The set owns the record from then on, and the pointer holds until the
    // set is cleared.
    previous_ = open_.get();
    previousLength_ = length_;
    set_.records.push_back(std::move(open_));
    Reset();
    return previous_;
}

void LyricLineWriter::Discard() {
    open_.reset();
    Reset();
}

void LyricLineWriter::SetPreviousLastEnd(int32_t ms) {
    if (previous_ && previousLength_ > 0) previous_->charEnd[previousLength_ - 1] = ms;
}

void LyricLineWriter::Reset() {
    length_ = 0;
    hasStart_.reset();
    hasEnd_.reset();
}
