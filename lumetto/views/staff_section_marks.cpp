// Section repeat: its start and end times and the grey marks over the measures outside it.
#include <QColor>

#include <algorithm>
#include <utility>
#include <vector>

#include "views/staff_view.h"

namespace {

constexpr int kMarkBoundary = 1;
constexpr int kLineStartMeasure = -1;
// Added to the cursor's width so that a mark opening at a beat starts to the right of the cursor's
// place there.
constexpr int kBeatGap = 5;

}  // namespace

int StaffView::sectionStartTime(int leadMs) const { return beatTime(sectionFirstPart_, sectionFirstBeat_) - leadMs; }

// The section ends where the beat after its last one begins. When it reaches the final measure
// there may be no such beat, so the song's end is used.
int StaffView::sectionEndTime() const {
    if (sectionLastPart_ + 1 >= measureCount) return songEndMs;
    return beatTime(sectionLastPart_, sectionLastBeat_ + 1);
}

void StaffView::pageMeasureRange(int* first, int* last) const {
    *first = 5000;
    *last = -1;
    // With no boundary records on the page, first stays 5000 and last -1, so a loop from first to
    // last does not run.
    for (int i = 0; i < recordCount_; ++i) {
        if (records_[i].value != kMarkBoundary) continue;
        const int measure = records_[i].tag1;  // a copy: the records are packed
        *first = std::min(*first, measure);
        *last = std::max(*last, measure);
    }
}

float StaffView::systemStartX() const {
    for (int i = 0; i < recordCount_; ++i)
        if (records_[i].kind == kNoteItemBeam && records_[i].tag1 == kLineStartMeasure) return records_[i].x[0];
    return kLeftMargin;
}

float StaffView::beatX(int measure, int beat) const {
    int x = 0;
    int y = 0;
    NX_TimeToPos(beatTime(measure, beat), &x, &y);
    return static_cast<float>(x);
}

// Greys out one measure between two beats. The right edge and the height come from the measure's
// own boundary records, one per staff, and the left edge from the boundary of the measure before.
// Each rectangle drawn is also added to sectionMarks_.
void StaffView::drawSectionMarkRange(int measure, int fromBeat, int toBeat) {
    if (recordCount_ == 0 || !pagePainter_) return;
    const int beats = rhythmNumerator();
    const int staves = visibleTrackCount_;
    if (staves < 1) return;
    std::vector<std::pair<int, int>> pairs;
    float endX = 0;
    float startX = 0;
    bool haveStart = false;
    const auto openingX = [&] {
        return fromBeat == 1 ? systemStartX_ : beatX(measure, fromBeat) + cursorWidth_ + kBeatGap;
    };
    // Walking backwards meets the lower staff first, which is why the two-staff case below takes
    // its top from pairs[1] and its bottom from pairs[0].
    for (int i = recordCount_ - 1; i >= 0; --i) {
        const NoteItem& r = records_[i];
        if (r.value != kMarkBoundary) continue;
        if (r.tag1 == measure) {
            const std::pair<int, int> pair{int{r.y[0]}, int{r.y[1]}};
            // A repeated record with the same height is counted once, or the number of pairs would
            // no longer match the number of staves.
            if (!pairs.empty() && pairs.back() == pair) continue;
            endX = toBeat == beats ? static_cast<float>(r.x[0]) : beatX(measure, toBeat);
            pairs.push_back(pair);
            if (haveStart && static_cast<int>(pairs.size()) == staves) break;
        } else if (r.tag1 == measure - 1) {
            startX = fromBeat == 1 ? static_cast<float>(r.x[0]) : beatX(measure, fromBeat) + cursorWidth_ + kBeatGap;
            haveStart = true;
            if (staves == 1) break;
        }
    }
    // Records for some of the staves are not enough to give the full height, so nothing is drawn.
    if (static_cast<int>(pairs.size()) != staves) return;
    // For the first measure of a line the previous boundary is missing or lies at the end of the
    // line above, to the right of endX; the mark then opens at the line's start.
    if (!haveStart || startX > endX) startX = openingX();
    float top = 0;
    float bottom = 0;
    if (staves == 2) {
        top = pairs[1].first;
        bottom = pairs[0].second;
    } else if (staves == 1) {
        bottom = pairs[0].second;
        top = bottom - static_cast<int>(pairs[0].second - pairs[0].first);
    } else {
        // Three staves or more: one rectangle from the highest top to the lowest bottom.
        top = pairs[0].first;
        bottom = pairs[0].second;
        for (const auto& pair : pairs) {
            top = std::min<float>(top, std::min(pair.first, pair.second));
            bottom = std::max<float>(bottom, std::max(pair.first, pair.second));
        }
    }
    const QRectF mark(startX, top, endX - startX, bottom - top);
    pagePainter_->fillRect(mark, QColor("#22555555"));
    sectionMarks_.push_back(mark);
}

void StaffView::drawSectionMarks() {
    const ScorePartInfo* first = measureRecord(0);
    if (first == nullptr || beatClocks(*first) <= 0) return;
    // Must be set before the loop, as drawSectionMarkRange reads it for measures that open a line.
    systemStartX_ = systemStartX();
    const int beats = rhythmNumerator();
    int from = 0;
    int to = 0;
    pageMeasureRange(&from, &to);
    for (int m = from; m <= to; ++m) {
        if (m < sectionFirstPart_ || m > sectionLastPart_) {
            drawSectionMarkRange(m, 1, beats);
            continue;
        }
        // A section from beat 3 of measure 3 to beat 2 of measure 5, with 4 beats, marks measure 3
        // from beat 1 to 3 and measure 5 from beat 2 to 4. A section within one measure can get
        // both marks.
        if (m == sectionFirstPart_ && sectionFirstBeat_ > 1) drawSectionMarkRange(m, 1, sectionFirstBeat_);
        if (m == sectionLastPart_ && sectionLastBeat_ < beats) drawSectionMarkRange(m, sectionLastBeat_, beats);
    }
}
