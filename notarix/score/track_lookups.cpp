// Score model: lookups of measures, note lines and systems by tick, the x of ticks and the play cursor.
#include <algorithm>
#include <cstring>
#include <string>

#include "score/score_track.h"
#include "score/base_track.h"
#include "score/item_box.h"
#include "score/staff_model.h"
#include "score/tick_spacing.h"

namespace {

// Answers position questions on a laid-out track: which measure, note line or system holds a tick,
// and where a tick lies in x. Tick lookups go through FindPartByTick, a binary search that needs
// the measures in ascending start order; its allParts switch chooses between all measures and the
// visible ones, and the index returned belongs to the chosen list. MapPlayTick turns a played tick
// into a written one from the note lines around its measure. The cursor and wipe rectangles
// combine the measure found, its system row and the tick spacing of the staff.
bool HoldsTick(const CKScorePart* part, int tick) {
    return part != nullptr && tick >= part->startTick && tick - part->startTick < part->length;
}

}  // namespace

// lo is both input and output: the search begins at *lo, a negative value counting as 0, and
// leaves there the lower bound it reached, which can be below the index returned. With three
// measures of 480 ticks, tick 1000 lies past measure 1 (480 to 959), so low becomes 1; measure 2
// then holds it, and *lo stays 1. A tick that no measure holds gives -1.
int CKBaseTrack::FindPartByTick(int tick, int* lo, bool allParts) const {
    const int count = allParts ? static_cast<int>(parts.size()) : VisiblePartCount();
    auto partAt = [&](int i) { return allParts ? parts[i].get() : GetVisiblePart(i); };
    int low = lo != nullptr ? std::max(*lo, 0) : 0;
    int high = count;
    int found = -1;
    while (low < high) {
        // The visible parts need not be contiguous: without this bound a tick of a
        // hidden part would never narrow the range.
        if (high - low <= 1) {
            if (HoldsTick(partAt(low), tick)) found = low;
            break;
        }
        const int mid = (low + high) / 2;
        const CKScorePart* part = partAt(mid);
        if (tick < part->startTick) {
            high = mid;
        } else if (HoldsTick(part, tick)) {
            found = mid;
            break;
        } else {
            low = mid;
        }
    }
    if (lo != nullptr) *lo = low;
    return found;
}

CKScorePart* CKBaseTrack::GetPartAtTick(int tick, int* outIndex, bool allParts) const {
    if (outIndex != nullptr) *outIndex = -1;
    const int count = allParts ? static_cast<int>(parts.size()) : VisiblePartCount();
    if (count == 0) return nullptr;
    const CKScorePart* last = allParts ? parts[count - 1].get() : GetVisiblePart(count - 1);
    const int lastTick = last->startTick + last->length - 1;
    // A tick past the end is pulled back to the last tick: with a last measure at 1440 of length
    // 480, tick 5000 becomes 1919. A tick before the first measure is not moved and ends in
    // nullptr.
    if (tick > lastTick) tick = lastTick;
    int lo = 0;
    const int index = FindPartByTick(tick, &lo, allParts);
    if (index < 0) return nullptr;
    if (outIndex != nullptr) *outIndex = index;
    return allParts ? parts[index].get() : GetVisiblePart(index);
}

int CKBaseTrack::FindPartOfNoteLine(int voiceIndex, int lineIndex, bool allParts) const {
    if (voiceIndex < 0 || voiceIndex > 1) return -1;
    const int count = allParts ? static_cast<int>(parts.size()) : VisiblePartCount();
    auto partAt = [&](int i) { return allParts ? parts[i].get() : GetVisiblePart(i); };
    auto holds = [&](const CKScorePart* p) {
        return lineIndex >= p->firstLine[voiceIndex] &&
               lineIndex < p->firstLine[voiceIndex] + p->lineCount[voiceIndex];
    };
    int low = 0;
    int high = count;
    for (int halvings = 0; halvings < 20 && low < high; ++halvings) {
        const int mid = (low + high) / 2;
        // Measures without lines in this voice cannot steer the search, so p moves on from mid to
        // the next one that has some. If there is none below high, the answer can only lie below
        // mid.
        int p = mid;
        while (p < high && partAt(p)->lineCount[voiceIndex] == 0) ++p;
        if (p == high) {
            high = mid;
            continue;
        }
        const CKScorePart* part = partAt(p);
        if (holds(part)) return p;
        if (lineIndex < part->firstLine[voiceIndex]) high = mid;
        else low = p + 1;
    }
    // The halving relies on firstLine rising from measure to measure and stops after 20 rounds;
    // this plain scan catches a line it missed.
    for (int p = 0; p < count; ++p)
        if (holds(partAt(p))) return p;
    return -1;
}

int CKBaseTrack::FindNoteLineAtTime(int tick, int voiceIndex, bool mapPlayTick) const {
    if (voiceIndex < 0 || voiceIndex > 1) return -1;
    if (mapPlayTick) tick = MapPlayTick(voiceIndex, tick);
    // GetPartAtTick clamps its own copy of the tick, so a tick past the end still selects the last
    // measure but is compared unclamped below.
    const CKScorePart* part = GetPartAtTick(tick, nullptr, true);
    if (part == nullptr) return -1;
    const int first = std::max(part->firstLine[voiceIndex], 0);
    const int end = std::min<int>(part->firstLine[voiceIndex] + part->lineCount[voiceIndex],
                                  static_cast<int>(noteLines[voiceIndex].size()));
    for (int i = first; i < end; ++i) {
        const CKScoreNoteLine* line = noteLines[voiceIndex][i].get();
        if (tick >= line->tick && tick - line->tick < line->duration) return i;
    }
    return -1;
}

int CKBaseTrack::GetMarkerKeyAtTick(int tick) const {
    // Both ends belong to the range, unlike the half-open measures and lines; where ranges
    // overlap, the first in the list wins.
    for (const auto& range : markerRanges)
        if (range.startTick <= tick && tick <= range.endTick) return range.key;
    return -1;
}

bool CKBaseTrack::IsDotted(const CKScoreNoteLine* line) {
    if (line == nullptr) return false;
    switch (line->valueCode) {
        // Codes 5 and 8 also pass IsDoubleDotted, so test for double dots first where the two must
        // be told apart.
        case 2: case 4: case 5: case 7: case 8: case 10: case 12: return true;
        default: return false;
    }
}

bool CKBaseTrack::IsDoubleDotted(const CKScoreNoteLine* line) {
    return line != nullptr && (line->valueCode == 5 || line->valueCode == 8);
}

void CKBaseTrack::ComputePartPositionRanges() {
    for (const auto& part : parts) {
        for (int v = 0; v < 2; ++v) {
            // A voice without notes in the measure keeps 127 and 0, a lowest above its highest.
            // Entries 0 and 1 of posRange belong to voice 0, 2 and 3 to voice 1.
            int lowest = 127;
            int highest = 0;
            const int first = std::max(part->firstLine[v], 0);
            const int end = std::min<int>(part->firstLine[v] + part->lineCount[v],
                                          static_cast<int>(noteLines[v].size()));
            for (int i = first; i < end; ++i) {
                const CKScoreNoteLine* line = noteLines[v][i].get();
                for (int e = 0; e < line->GetNoteCount(); ++e) {
                    if (const CKScoreNote* note = GetNote(line->GetNoteIndex(e))) {
                        lowest = std::min<int>(lowest, note->position);
                        highest = std::max<int>(highest, note->position);
                    }
                }
            }
            part->posRange[2 * v] = lowest;
            part->posRange[2 * v + 1] = highest;
        }
    }
}

int CKBaseTrack::GetSystemStart(int s) const {
    if (s < 0 || systemStarts.empty()) return 0;
    // A system past the last one starts at the visible measure count, so GetSystemPartRange can
    // ask for s + 1 and get the exclusive end of the last system too.
    if (s >= static_cast<int>(systemStarts.size())) return VisiblePartCount();
    return systemStarts[s];
}

int CKBaseTrack::GetSystemStartPart(int v) const {
    // upper_bound finds the first start beyond v, and the entry before it is the start of v's
    // system: with starts 0, 4 and 8, v = 5 stops at 8 and gives 4.
    auto at = std::upper_bound(systemStarts.begin(), systemStarts.end(), v);
    return at == systemStarts.begin() ? 0 : *(at - 1);
}

int CKBaseTrack::GetSystemEndPart(int v) const {
    auto at = std::upper_bound(systemStarts.begin(), systemStarts.end(), v);
    return at == systemStarts.end() ? VisiblePartCount() : *at - 1;
}

int CKBaseTrack::GetSystemOfPart(int v) const {
    auto at = std::upper_bound(systemStarts.begin(), systemStarts.end(), v);
    return at == systemStarts.begin() ? 0 : static_cast<int>(at - systemStarts.begin()) - 1;
}

int CKBaseTrack::GetSystemAtY(int y) const {
    for (size_t s = 0; s < systemTops.size(); ++s)
        if (systemTops[s] >= y) return static_cast<int>(s);
    return static_cast<int>(systemTops.size());
}

void CKBaseTrack::GetSystemPartRange(int s, int* first, int* next) const {
    if (first != nullptr) *first = GetSystemStart(s);
    if (next != nullptr) *next = GetSystemStart(s + 1);
}

int CKBaseTrack::GetPartsWidth(int v, int n) const {
    int sum = 0;
    // The end stays v + n when v is raised to 0, so v = -1 with n = 3 sums measures 0 and 1.
    for (int k = std::max(v, 0); k < v + n && k < VisiblePartCount(); ++k) {
        const int index = visibleParts[k];
        if (index >= 0 && index < static_cast<int>(parts.size())) sum += parts[index]->width;
    }
    return sum;
}

namespace {

// The first twelfth of a measure shows the cursor at the twelfth.
constexpr int kCursorLeadFraction = 12;
// GetWipeArea looks this many lines beyond the measure on both sides, so a line that began in an
// earlier measure can still be the current one.
constexpr int kWipeSearchLines = 20;

const TickSpacing* SpacingOf(const CKStaffModel* staff) { return staff ? staff->Spacing() : nullptr; }

}  // namespace

float CKBaseTrack::GetTickOffsetX(int tick, const CKScorePart* part) const {
    const TickSpacing* spacing = SpacingOf(staff);
    return spacing ? spacing->TickToX(part, tick, this) : 0.0f;
}

float CKBaseTrack::GetTickXFloat(const CKScorePart* part, int tick, int) const {
    if (part == nullptr) return 0;
    const TickSpacing* spacing = SpacingOf(staff);
    if (spacing == nullptr) return part->GetXAtFraction(0, part->naturalWidth);
    const float mapWidth = spacing->TickToX(part, part->startTick + part->length, this);
    return part->GetXAtFraction(spacing->TickToX(part, tick, this), mapWidth);
}

int CKBaseTrack::GetTickX(const CKScorePart* part, int tick) const {
    if (part == nullptr) return 0;
    double offset = GetTickOffsetX(tick, part);
    // The scale stretches the spacing offset but not the signatures or the lead-in. With offset
    // 50, scale 1.5, x 100, signatures of 20 and 30 and a lead-in of 10, the result is 75 + 100 +
    // 20 + 30 + 10 = 235.
    if (part->scale > 0) offset *= part->scale;
    return static_cast<int>(offset) + part->x + part->timeSigWidth + part->keySigWidth + part->leadIn;
}

// Works from a point to a tick, in spite of the name: y chooses the system, x the measure in it,
// and the spacing the tick. 0 is returned when there is no screen layout or no visible measure.
int CKBaseTrack::GetPartXAtTime(int x, int y, const StaffLayout* page) const {
    if (visibleParts.empty() || page == nullptr || !(page->layoutFlags & StaffLayout::kScreen)) return 0;
    const int systems = std::max<int>(1, static_cast<int>(systemStarts.size()));
    int system = GetSystemAtY(y);
    if (systemTops.empty())
        system = page->systemHeight > 0 ? (y - page->topMargin) / page->systemHeight : 0;
    // GetSystemAtY returns the number of systems for a y below the last top, which is not a valid
    // index.
    system = std::clamp(system, 0, systems - 1);
    int first = 0, next = 0;
    GetSystemPartRange(system, &first, &next);
    const CKScorePart* part = GetVisiblePart(first);
    // If no measure's right edge lies beyond x, part stays on the last one of the system, and the
    // test on d below gives its last tick.
    for (int v = first; v < next; ++v) {
        part = GetVisiblePart(v);
        if (x < part->x + part->width) break;
    }
    if (part == nullptr) return 0;
    const int d = x - part->x;
    if (d >= part->width) return part->startTick + part->length - 1;
    if (d > 0) {
        const TickSpacing* spacing = SpacingOf(staff);
        // The spacing measures from the lead-in; GetTickX also counts the signatures.
        const int content = x - part->timeSigWidth - part->keySigWidth;
        return part->startTick + (spacing ? spacing->XToTick(content, part, this) : 0);
    }
    return part->startTick + 1;
}

int CKBaseTrack::GetWipeArea(const StaffLayout* layout, int system, int voiceIndex, int playTick,
                             ItemBox* rect) const {
    // Mapped before the checks because the mapped tick is the result even when the rectangle is
    // left untouched, as for a missing layout or a tick in no visible measure.
    const int mapped = MapPlayTick(voiceIndex, playTick);
    if (layout == nullptr || rect == nullptr || voiceIndex < 0 || voiceIndex > 1) return mapped;
    int partIndex = -1;
    const CKScorePart* part = GetPartAtTick(mapped, &partIndex, false);
    if (part == nullptr) return mapped;
    const auto& lines = noteLines[voiceIndex];
    const int count = static_cast<int>(lines.size());
    const int from = std::clamp(part->firstLine[voiceIndex] - kWipeSearchLines, 0, count);
    const int to = std::clamp(part->firstLine[voiceIndex] + part->lineCount[voiceIndex] + kWipeSearchLines, 0, count);
    int current = -1;
    for (int i = from; i < to; ++i)
        if (lines[i]->tick <= mapped) current = i;
    const int top = GetStaffTopY(layout) + GetTopMargin(layout);
    // System 7 with 3 systems per page falls in row 7 % 3 = 1; a count of 0 gives row 0 instead of
    // a division by zero.
    const int row = layout->coursesPerPage > 0 ? (system < 0 ? 0 : system) % layout->coursesPerPage : 0;
    rect->top = top + layout->systemHeight * row;
    rect->bottom = rect->top + GetHeight();
    const int partEnd = part->x + part->width;
    if (current < 0) {
        rect->left = part->x;
        rect->right = partEnd;
        return mapped;
    }
    const CKScoreNoteLine* line = lines[current].get();
    rect->left = std::min(GetTickX(part, line->tick), partEnd);
    // The area ends where the next line of the voice starts, or at the measure's right edge if
    // that line belongs to a later measure.
    const bool nextInPart = current + 1 < count && lines[current + 1]->tick < part->startTick + part->length;
    rect->right = nextInPart ? std::min(GetTickX(part, lines[current + 1]->tick), partEnd) : partEnd;
    return mapped;
}

bool CKBaseTrack::GetCursorArea(const StaffLayout* layout, int tick, ItemBox* rect) const {
    if (layout == nullptr || rect == nullptr || staff == nullptr || parts.empty()) return false;
    const CKScorePart* part = GetPart(PartIndexOfPlayTick(tick));
    if (part == nullptr) return false;
    const int visible = std::max(part->visibleIndex, 0);
    const int system = GetSystemOfPart(visible);
    const int pageStart = layout->coursesPerPage > 0 ? system - system % layout->coursesPerPage : system;
    const int row = system - pageStart;
    int y = GetStaffTopY(layout) + layout->systemHeight * row + (layout->gradeViewMode == 1 ? layout->topMargin : 0);
    // Multiplying before the integer division loses less: top margin 30, row 1 and 5 courses give
    // 30 * 2 * 2 / 6 = 20.
    if (staff->autoCourses)
        y += GetTopMargin(layout) * (row + 1) * 2 / (static_cast<int>(staff->courses.size()) + 1);
    else
        y += GetTopMargin(layout);
    int x;
    if (View().pianoScore) {
        x = GetTickX(part, tick);
    } else {
        int at = tick;
        const int lead = part->length / kCursorLeadFraction;
        // In a measure of 480 ticks lead is 40, so the cursor stands at tick 40 until the music
        // gets there.
        if (tick - part->startTick < lead) at = part->startTick + lead;
        double offset = GetTickOffsetX(at, part);
        if (part->scale > 0) offset *= part->scale;
        x = part->x + part->keySigWidth + part->timeSigWidth + std::min(static_cast<int>(offset), part->width);
        x = std::clamp(x, part->x, part->x + part->width);
    }
    rect->left = rect->right = x;
    rect->top = y;
    rect->bottom = y + 4 * GetLineSpace();
    return true;
}

int CKBaseTrack::GetChordSymbolX(int position) const {
    const CKScorePart* part = GetPartAtTick(position, nullptr, false);
    return part ? GetTickX(part, position) - part->x : 0;
}

// Interpolates between the nearest line performed at or before the tick and the next one performed
// after it. If these are written at 480 and 960 but performed at 500 and 940, played tick 610
// gives 480 + 110 * 480 / 440 = 600.
int CKBaseTrack::MapPlayTick(int voiceIndex, int playTick) const {
    if (voiceIndex < 0 || voiceIndex > 1) return playTick;
    const CKScorePart* part = GetPart(PartIndexOfPlayTick(playTick));
    const auto& lines = noteLines[voiceIndex];
    if (part == nullptr || lines.empty()) return playTick;
    auto performedTick = [this](const CKScoreNoteLine* line) {
        if (line->IsRest()) return line->tick;
        const CKScoreNote* first = GetNote(line->GetNoteIndex(0));
        return first != nullptr ? first->tick : line->tick;
    };
    constexpr int kWindow = 20;
    const int count = static_cast<int>(lines.size());
    const int first = std::clamp(part->firstLine[voiceIndex] - kWindow, 0, count);
    const int end = std::clamp(part->firstLine[voiceIndex] + part->lineCount[voiceIndex] + kWindow, 0, count);
    int before = -1;
    for (int i = end - 1; i >= first; --i) {
        const CKScoreNoteLine* line = lines[i].get();
        // A tied line without kTieStart is passed over as the lower anchor, so a tick inside a tie
        // is measured from an earlier line.
        const bool continuation = (line->flags & CKScoreNoteLine::kTied) && !(line->flags & CKScoreNoteLine::kTieStart);
        if (!continuation && performedTick(line) <= playTick) {
            before = i;
            break;
        }
    }
    int after = -1;
    for (int i = before >= 0 ? before + 1 : first; i < end; ++i) {
        if (performedTick(lines[i].get()) > playTick) {
            after = i;
            break;
        }
    }
    // Without an anchor on both sides there is nothing to interpolate, so the played tick is
    // returned as it is.
    if (before < 0 || after < 0) return playTick;
    const CKScoreNoteLine* a = lines[before].get();
    const CKScoreNoteLine* b = lines[after].get();
    const int performedA = performedTick(a);
    const int performedB = performedTick(b);
    if (performedA == performedB) return playTick;
    const double mapped = a->tick + static_cast<double>(playTick - performedA) * (b->tick - a->tick) /
                                        (performedB - performedA);
    return static_cast<int>(mapped);
}
