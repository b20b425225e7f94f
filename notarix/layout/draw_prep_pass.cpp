// Layout: values the drawing reads on note lines, set by the layout before anything is drawn.
#include "layout/draw_prep_pass.h"

#include <algorithm>
#include <cstdint>

#include "layout/beam_writer.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

constexpr uint32_t kBeamStart = 0x10000;
constexpr uint32_t kTupletStart = 0x100000;
constexpr int kBracketAbove = 2;

// Whether drawing the beamed run starting at the line beams it as a split tuplet group bracketed above.
bool BeamsAsSplitGroupAbove(const CKScoreTrack& track, const CKScorePart& source, const CKScoreNoteLine& first) {
    if (source.noAccidentals != 0 || first.visible == 0 || !first.HasTupletFlag()) return false;
    if (track.IsTabTrack()) {
        const CKScoreNote* note = first.GetNoteCount() > 0 ? track.GetNote(first.GetNoteIndex(0)) : nullptr;
        if (note == nullptr || note->fixedPosition == 0) return false;
    }
    return first.tupletBracket == kBracketAbove;
}

// The runs of one voice of a measure, walked as the measure's contents are drawn.
void UnifyVoiceRuns(CKScoreTrack& track, const CKScorePart& drawn, CKScorePart& source, int voice) {
    const auto& lines = track.noteLines[voice];
    const int count = static_cast<int>(lines.size());
    const int from = source.firstLine[voice];
    const int to = from + source.lineCount[voice];
    for (int i = std::max(from, 0); i < to && i < count; ++i) {
        const CKScoreNoteLine* line = lines[i].get();
        if (line == nullptr) continue;
        if (!(line->hasLyric != 0 || line->visible != 0 || line->inMelisma != 0 || &source != &drawn)) continue;
        int end = 0;
        if (line->flags & kBeamStart) {
            notedrawing::RunRange(track, &source, voice, i, line->beamGroup, &end);
            if (end - i <= 0) continue;
            if (BeamsAsSplitGroupAbove(track, source, *line)) track.UnifyStemEnds(&source, i, end - i);
            i = end - 1;
        } else if (line->flags & kTupletStart) {
            notedrawing::RunRange(track, &source, voice, i, line->tupletCount, &end);
            if (end - i > 0) i = end - 1;
        }
    }
}

}  // namespace

// The voice-0 lines [firstLine, firstLine + count) of the measure take the spelled range of their notes.
void CKScoreTrack::UnifyStemEnds(CKScorePart* source, int firstLine, int count) {
    int end = 0;
    notedrawing::RunRange(*this, source, 0, firstLine, count, &end);
    int low = 0, high = 0;
    bool any = false;
    for (int i = firstLine; i < end; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, 0);
        if (line == nullptr || line->GetNoteCount() == 0) continue;
        int l = 0, h = 0;
        GetSpelledPitchRange(line, &l, &h);
        low = any ? std::min(low, l) : l;
        high = any ? std::max(high, h) : h;
        any = true;
    }
    if (!any) return;
    for (int i = firstLine; i < end; ++i) {
        CKScoreNoteLine* line = GetNoteLine(i, 0);
        if (line == nullptr) continue;
        line->stemTop = static_cast<uint16_t>(high);
        line->stemBottom = static_cast<uint16_t>(low);
    }
}

void PointTupletStemsToTheirSide(CKScoreTrack& track) {
    for (const auto& voice : track.noteLines)
        for (const auto& line : voice)
            if (line != nullptr && line->HasTupletFlag()) line->stemDir2 = static_cast<uint16_t>(line->GetTupletSide());
}

void UnifySplitTupletStemEnds(CKScoreTrack& track) {
    if (track.staff == nullptr) return;
    for (int v = 0; v < static_cast<int>(track.visibleParts.size()); ++v) {
        CKScorePart* drawn = track.GetVisiblePart(v);
        if (drawn == nullptr) continue;
        // Every pass after the first draws the same source again, writing the same ends.
        const int passes = drawn->HasMarkGroupA() ? std::min(drawn->GetRepeatCount(), 2) : 1;
        for (int pass = 0; pass < passes; ++pass) {
            CKScorePart* source = drawn;
            if (pass > 0) {
                if (track.parts.empty()) break;
                const int index = std::clamp(drawn->repeatCount, 0, static_cast<int>(track.parts.size()) - 1);
                source = track.parts[index].get();
                if (source == nullptr) break;
            }
            for (int voice = 0; voice < 2; ++voice) UnifyVoiceRuns(track, *drawn, *source, voice);
        }
    }
}
