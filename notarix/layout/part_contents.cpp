// Drawing: the contents of one measure of a track, note line by note line.
#include <algorithm>
#include <cstdlib>

#include "layout/chord_neighbours.h"
#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Draws one measure of a track into an item list. DrawPartContents walks the note lines of both
// voices and hands each to the beamed run, the tuplet run, the rest or DrawNoteLine, then walks
// the lines again for ties. DrawNoteLine draws a single chord: stems and heads note by note, then
// the flag and the text mark. The two helpers before them give the stem ends, in spelled steps or
// in staff positions depending on the line. In an overlay the rests, names, ties, and a single
// chord's stems and flags are left out, so that such a chord gets its heads only.
constexpr uint32_t kBeamStart = 0x10000;
constexpr uint32_t kTupletStart = 0x100000;
constexpr uint32_t kTabFlags = 0x800 | 0x1000;
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
constexpr int kFirstUnflaggedValue = 6;

// Counts staff steps without accidentals, so that neighbours differ by one across an octave too:
// octave 4 step 6 gives 34, octave 5 step 0 gives 35.
int Spelled(const CKScoreNote* note) { return 7 * note->octave + note->step; }

}  // namespace

bool CKScoreTrack::IsSpelledPositionLine(const CKScoreNoteLine* line) {
    return line != nullptr && (line->flags & CKScoreNoteLine::kTupletA) != 0;
}

void CKScoreTrack::GetSpelledPitchRange(const CKScoreNoteLine* line, int* low, int* high) const {
    int lo = 0, hi = 0;
    // Marks that a first note has set both ends; starting from the zeros instead would pull the
    // low end of a chord at 30 to 34 down to 0. With no notes both results are 0.
    bool any = false;
    for (int e = 0; line != nullptr && e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        const int p = Spelled(note);
        lo = any ? std::min(lo, p) : p;
        hi = any ? std::max(hi, p) : p;
        any = true;
    }
    if (low != nullptr) *low = lo;
    if (high != nullptr) *high = hi;
}

// On a spelled line the end is the chord's highest note for an up stem and its lowest for any
// other direction, found anew at each call. A tupletBracket of 2 goes back to the end held by the
// line, which is not in spelled steps.
int CKScoreTrack::GetStemEndPosition(const CKScoreNoteLine* line, bool, int direction) const {
    if (line == nullptr) return 0;
    if (IsSpelledPositionLine(line) && line->tupletBracket != 2) {
        int low = 0, high = 0;
        GetSpelledPitchRange(line, &low, &high);
        return direction == kStemUp ? high : low;
    }
    return line->GetStemEnd(direction == kStemUp ? 1 : 2);
}

void CKScoreTrack::DrawPartContents(NoteItemList* list, const StaffLayout* layout, int visibleIndex,
                                    bool overlay) const {
    // Runs before the checks on the list and the part, so the measure is started even when nothing
    // is drawn.
    if (layout != nullptr) StartDrawingMeasure(*this, visibleIndex);
    const CKScorePart* drawn = GetVisiblePart(visibleIndex);
    if (list == nullptr || layout == nullptr || drawn == nullptr) return;
    if (TrackDrawState* state = DrawStateOf(*this)) state->StartMeasure();
    const int passes = drawn->HasMarkGroupA() ? drawn->GetRepeatCount() : 1;
    for (int pass = 0; pass < passes; ++pass) {
        // The drawn part gives the place on the page and source gives the notes. On the first pass
        // they are the same part; later passes take source from parts by a clamped index.
        const CKScorePart* source = drawn;
        if (pass > 0) {
            if (parts.empty()) return;
            const int index = std::clamp(drawn->repeatCount, 0, static_cast<int>(parts.size()) - 1);
            source = parts[index].get();
            if (source == nullptr) return;
        }
        for (int voice = 0; voice < 2; ++voice) {
            const auto& lines = noteLines[voice];
            const int count = static_cast<int>(lines.size());
            const int from = source->firstLine[voice];
            const int to = from + source->lineCount[voice];
            for (int i = std::max(from, 0); i < to && i < count; ++i) {
                const CKScoreNoteLine* line = lines[i].get();
                if (line == nullptr) continue;
                // A line with no lyric, not visible and outside a melisma is passed over in its
                // own measure, but drawn when its notes stand in for another part.
                if (!(line->hasLyric != 0 || line->visible != 0 || line->inMelisma != 0 || source != drawn)) continue;
                const int groupFirst = i;
                if (line->flags & kBeamStart) {
                    const int n = DrawBeamedRun(list, layout, drawn, source, i, voice, overlay);
                    // The run returns how many lines it took, and the loop adds one itself: 4
                    // lines from 10 leave i at 13. A result of 0 still moves on by one line, so
                    // the loop cannot stall.
                    if (n > 0) i += n - 1;
                } else if (line->flags & kTupletStart) {
                    const int n = DrawTupletRun(list, layout, drawn, source, i, voice, overlay);
                    if (n > 0) i += n - 1;
                } else if (line->kind & CKScoreNoteLine::kRest) {
                    if (!overlay) DrawRest(list, layout, drawn, source, line, voice);
                    continue;
                } else {
                    DrawNoteLine(list, layout, drawn, source, line, voice, overlay);
                }
                if (!overlay) {
                    DrawNoteNames(list, layout, drawn, source, voice, groupFirst, i, pass);
                    DrawNumberedNotes(list, layout, drawn, source, voice, groupFirst, i, pass);
                }
            }
        }
        // Ties are drawn once, on the first pass, where source is still the drawn part; the line
        // indexes below rely on that.
        if (pass != 0 || overlay) continue;
        const int drawnIndex = drawn->index;
        for (int voice = 0; voice < 2; ++voice) {
            const auto& lines = noteLines[voice];
            const int count = static_cast<int>(lines.size());
            const int from = source->firstLine[voice];
            const int to = from + source->lineCount[voice];
            for (int i = std::max(from, 0); i < to && i < count; ++i) {
                const CKScoreNoteLine* line = lines[i].get();
                if (line == nullptr || line->IsRest() || (line->flags & CKScoreNoteLine::kTied) == 0) continue;
                const auto previous = [&] {
                    const int part = i - 1 < from ? drawnIndex - 1 : drawnIndex;
                    DrawTies(list, layout, voice, part, i - 1, drawnIndex, i);
                };
                // A tie to a line of this measure is drawn once, by that line.
                const auto next = [&] {
                    if (i + 1 < to) return;
                    DrawTies(list, layout, voice, drawnIndex, i, drawnIndex + 1, i + 1);
                };
                if (line->flags & CKScoreNoteLine::kTieEnd) {
                    previous();
                } else if (line->flags & CKScoreNoteLine::kTieStart) {
                    next();
                } else if (line->flags & CKScoreNoteLine::kTieMiddle) {
                    previous();
                    next();
                }
            }
        }
    }
}

void CKScoreTrack::DrawNoteLine(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                const CKScorePart* source, const CKScoreNoteLine* line, int voice,
                                bool overlay) const {
    if (staff == nullptr || list == nullptr || layout == nullptr || line == nullptr || drawn == nullptr ||
        source == nullptr)
        return;
    const int count = line->GetNoteCount();
    if (count <= 0) return;
    const int headWidth = GetNoteLineHeadWidth(list, line, nullptr);
    const int headOffset = count >= 2 && line->chordSeconds != 0 && line->stemDir2 == kStemDown ? headWidth : 0;
    const bool spelled = IsSpelledPositionLine(line);
    // Both stem ends once: on a spelled line each is a walk over the chord.
    const int stemEnds[3] = {0, GetStemEndPosition(line, spelled, kStemUp),
                             GetStemEndPosition(line, spelled, kStemDown)};
    // Lives until the method returns, so it spans the heads as well as the connector, flag and
    // text mark after them.
    const DrawnChordScope chord(*this, *line);
    bool normal = true;
    bool reversed = false;
    // A down stem visits its notes from the top, as a beamed run does: the upper note of a second stays
    // on the normal side, right of the stem, and the lower one moves left.
    const bool fromTop = line->stemDir2 == kStemDown;
    for (int step = 0; step < count; ++step) {
        const int k = fromTop ? count - 1 - step : step;
        const CKScoreNote* note = GetNote(line->GetNoteIndex(k));
        if (note == nullptr) continue;
        const int nextEntry = fromTop ? k - 1 : k + 1;
        const CKScoreNote* following = step + 1 < count ? GetNote(line->GetNoteIndex(nextEntry)) : nullptr;
        // The last note has no following one; 1000 keeps it from counting as a neighbour.
        const int gap = following != nullptr ? std::abs(following->position - note->position) : 1000;
        int stemEnd = 0;
        bool neighbour;
        if (line->stemDir2 == 0) {
            neighbour = count > 1 && gap <= 1;
        } else {
            int direction = line->stemDir2;
            if (count > 1 && following != nullptr && gap == 0) {
                // Two notes on one position get stems in opposite directions. The reversed mark
                // then calls for a second flag on the other side below.
                direction = direction == kStemUp ? kStemDown : kStemUp;
                reversed = true;
            }
            if (!overlay) {
                // The head must be in the same unit as the stem end, which on a spelled line is
                // the spelled step.
                const int head = spelled ? Spelled(note) : note->position;
                stemEnd = DrawStem(list, layout, drawn, source, line, direction, head,
                                   direction == kStemUp ? stemEnds[1] : stemEnds[2], false, 0.0f, 0.0f);
            }
            // For value codes 11 and 12 two heads on one position count as neighbours as well; for
            // other stemmed values only a gap of exactly one does.
            const bool whole = line->valueCode == 11 || line->valueCode == 12;
            neighbour = count > 1 && (whole ? gap <= 1 : gap == 1);
        }
        if (count == 1) {
            DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, true, true, false, overlay);
        } else if (!neighbour) {
            DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, normal, true, false, overlay);
            normal = true;
        } else {
            // Neighbouring heads change sides in turn: positions 3, 4, 5 under an up stem are
            // drawn with normal true, false, true. The last note of a cluster takes the branch
            // above, which sets normal back to true for the next cluster.
            DrawNote(list, layout, drawn, source, line, note, k, voice, stemEnd, normal, !normal, false, overlay);
            normal = !normal;
        }
    }
    if (!overlay) DrawTabChordConnector(list, layout, drawn, line);

    if (!overlay && drawn->noAccidentals == 0 && (flags & kTabFlags) == 0 && line->visible != 0 &&
        line->valueCode < kFirstUnflaggedValue && line->stemDir2 != 0) {
        // Moves the line's tick from the source part to the drawn one: tick 2400 in a part
        // starting at 1920, drawn in one starting at 7680, lands at 8160.
        const int lineX = GetTickX(drawn, drawn->startTick - source->startTick + line->tick);
        const int ox = layout->viewOrigin[0];
        const int oy = layout->viewOrigin[1];
        const uint32_t saved = list->curColour;
        list->curColour = layout->stemColour;
        const int passes = reversed ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            int direction = line->stemDir2;
            if (pass == 1) direction = direction == kStemUp ? kStemDown : kStemUp;
            const int v = line->valueCode;
            int x, y;
            char16_t code;
            if (direction == kStemUp) {
                x = lineX + headWidth + headOffset;
                y = GetPositionY(layout, drawn, GetStemEndPosition(line, spelled, kStemUp), false) - GetStemLength();
                // Y grows downward, so each max keeps the flag from rising above a limit; when
                // both apply, the lower place on the page wins. A forced beam or a fixed stem
                // keeps its computed height.
                if (line->forcedBeam == 0 && line->stemFixed == 0) {
                    if (staff->IsHymnLayout()) y = std::max(y, drawn->yShift);
                    if (drawn->voiceCount == 1) y = std::max(y, drawn->yShift + layout->topClearance);
                }
                code = NoteGlyphTable[v][3];
            } else {
                x = lineX + headOffset;
                y = GetPositionY(layout, drawn, GetStemEndPosition(line, spelled, kStemDown), false) + GetStemLength();
                code = NoteGlyphTable[v][4];
            }
            if (code != 0) DrawGlyph(list, x - ox, y - oy, code);
        }
        // The list's colour is shared with whatever is drawn next, so it is put back before the
        // text mark.
        list->curColour = saved;
    }
    if (line->markText != nullptr && !overlay) DrawLineTextMark(list, layout, drawn, source, line);
}
