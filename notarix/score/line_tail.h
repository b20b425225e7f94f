// Keeps the lines after a point of a voice list aside while a stage works on the lines before
// it, so that splitting or merging a line shifts only the few lines after it, not the whole rest.
#ifndef NOTARIX_SCORE_LINE_TAIL_H
#define NOTARIX_SCORE_LINE_TAIL_H

#include <memory>
#include <vector>

#include "score/score_note_line.h"

class LineTail {
public:
    using Lines = std::vector<std::unique_ptr<CKScoreNoteLine>>;

    explicit LineTail(Lines& lines) : lines_(lines) {}
    ~LineTail() { Restore(); }
    LineTail(const LineTail&) = delete;
    LineTail& operator=(const LineTail&) = delete;

    // Every line from index from on goes aside, in order.
    void HoldFrom(int from) {
        while (static_cast<int>(lines_.size()) > from && from >= 0) {
            held_.push_back(std::move(lines_.back()));
            lines_.pop_back();
        }
    }
    // The list keeps exactly its first count lines, or all lines while there are fewer: lines
    // go aside or come back as needed.
    void KeepFirst(int count) {
        HoldFrom(count);
        while (static_cast<int>(lines_.size()) < count && Next()) {
        }
    }
    // The next held line comes back to the end of the list; false when none is held.
    bool Next() {
        if (held_.empty()) return false;
        lines_.push_back(std::move(held_.back()));
        held_.pop_back();
        return true;
    }
    void Restore() {
        while (Next()) {
        }
    }

private:
    Lines& lines_;
    Lines held_;  // the next line to come back is the last
};

#endif
