// Played notes that take no value from the song are written in plain and dotted values: a
// double-dotted value becomes two tied pieces that meet on the grid of its plain value.
#include <algorithm>
#include <cstdint>

#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/line_tail.h"
#include "score/score_note.h"

namespace {

constexpr uint32_t kTupletMember = 0x100000;
constexpr int kDoubleDottedEighthCode = 5;
constexpr int kDoubleDottedQuarterCode = 8;

bool IsDoubleDottedCode(int code) { return code == kDoubleDottedEighthCode || code == kDoubleDottedQuarterCode; }

// Whether the ticks are one plain or dotted value.
bool IsSingleValue(const ScoreData& song, int64_t ticks) {
    if (ticks <= 0 || ticks > INT32_MAX) return false;
    int32_t value = 0;
    const int code = song.FindNoteValue(static_cast<int32_t>(ticks), &value, nullptr);
    return value == ticks && !IsDoubleDottedCode(code);
}

// A note played without a song note's value: the song's own notes, hits and missed marks keep
// the values the song writes.
bool HasPlayedValue(const CKScoreNote* note) {
    return note != nullptr && (note->matchResult == kMatchWrong || note->matchResult == kMatchPartial);
}

bool HoldsOnlyPlayedValues(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    if (line.IsRest() || (line.flags & kTupletMember) != 0 || line.GetNoteCount() == 0) return false;
    for (int e = 0; e < line.GetNoteCount(); ++e)
        if (!HasPlayedValue(track.GetNote(line.GetNoteIndex(e)))) return false;
    return true;
}

// Where a double-dotted line splits: at a multiple of its plain value from the measure start
// that leaves two single values (an eighth tied to a dotted 16th, or the other way round), else
// after its dotted value.
int PlainSplitOffset(const ScoreData& song, const CKScoreNoteLine& line, int code, int measureStart) {
    const int64_t plain = song.noteValueTicks[code - 2];
    const int64_t end = int64_t{line.tick} + line.duration;
    if (plain > 0) {
        const int64_t from = int64_t{line.tick} - measureStart;
        for (int64_t at = measureStart + (from / plain + 1) * plain; at < end; at += plain)
            if (IsSingleValue(song, at - line.tick) && IsSingleValue(song, end - at))
                return static_cast<int>(at - line.tick);
    }
    return song.noteValueTicks[code - 1];
}

}  // namespace

int CKBaseTrack::SplitDoubleDottedPlayedLines() {
    const ScoreData* song = GetScoreData();
    if (song == nullptr || parts.empty()) return 0;
    if (std::none_of(notes.begin(), notes.end(), [](const auto& note) { return HasPlayedValue(note.get()); }))
        return 0;
    int changed = 0;
    LineTail tails[2] = {LineTail(noteLines[0]), LineTail(noteLines[1])};
    for (int p = LastWorkingPart(); p >= std::max(visibleStart, 0); --p) {
        CKScorePart* part = parts[p].get();
        for (int v = 0; v < 2; ++v) {
            auto& lines = noteLines[v];
            if (part->lineCount[v] > 0) tails[v].HoldFrom(part->firstLine[v] + part->lineCount[v]);
            for (int i = part->firstLine[v]; i < part->firstLine[v] + part->lineCount[v]; ++i) {
                if (i < 0 || i >= static_cast<int>(lines.size())) break;
                const CKScoreNoteLine* line = lines[i].get();
                int32_t value = 0;
                const int code = song->FindNoteValue(line->duration, &value, nullptr);
                if (value != line->duration || !IsDoubleDottedCode(code) || !HoldsOnlyPlayedValues(*this, *line))
                    continue;
                if (!SplitNoteLine(v, i, PlainSplitOffset(*song, *line, code, part->startTick))) continue;
                ++part->lineCount[v];
                ++i;
                changed = 1;
            }
        }
    }
    return changed;
}
