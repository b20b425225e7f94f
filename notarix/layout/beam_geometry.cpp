// Layout: beam slopes and the stem directions and ends of beam groups, set before drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/beam_writer.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "score/notation_units.h"
#include "score/score_track.h"

namespace {

// Settles, before anything is drawn, which way the stems of a beam group point, where they end and
// whether the beam is flat. ComputeBeamGeometry cuts both voices of the visible measures into
// runs; SetBeamGroupStems picks a direction for a run, updates the stem ends and then asks
// ComputeBeamSlope, whose verdict lands in beamLevels[3] for the drawing to read. That order
// matters, because the slope is measured from the stem directions and ends just set.
// HasMarkOverlap and GetNoteLineHeadGlyph are separate queries, on marks of the second track and
// on the widest head of a line.
constexpr uint32_t kDrumLayoutBit = 0x8;
constexpr uint32_t kRegionStartMarks = 0x8 | 0x10;
constexpr uint32_t kRegionEndMark = 0x40;
constexpr int kStemUp = 1;
constexpr int kStemDown = 2;
// A slanted beam takes lines of at most this many beams.
constexpr int kMostSlantedBeams = 2;
// A slanted beam rises at most this much over its length.
constexpr float kSteepestSlope = 0.5f;
constexpr uint32_t kBeamedLine = 0x10000;
constexpr int kCrossDrumHead = 3;
constexpr int kLastValueRow = 12;
constexpr uint32_t kTupletRun = CKScoreNoteLine::kTupletMember;

// Highest and lowest staff position of a line's notes; false without notes.
bool LinePositions(const CKBaseTrack& track, const CKScoreNoteLine* line, int* lowest, int* highest) {
    bool any = false;
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        *lowest = any ? std::min<int>(*lowest, note->position) : note->position;
        *highest = any ? std::max<int>(*highest, note->position) : note->position;
        any = true;
    }
    return any;
}

}  // namespace

// Returns 0 for a beam that can slant and 1 for one that has to be flat; the outputs are written
// in the first case alone. The beam is the line y = slope * x + offset through the stem tips of
// the first and last line.
int CKBaseTrack::ComputeBeamSlope(const StaffLayout* page, const CKScorePart* part, int voiceIndex, int first,
                                  int count, float* outSlope, float* outOffset, bool skipNoteTest) const {
    if (page == nullptr || part == nullptr || voiceIndex < 0 || voiceIndex > 1) return 1;
    if (count != 2 && count != 3) return 1;
    if (IsDrumKit() && (part->staffLayout & kDrumLayoutBit)) return 1;
    if (part->HasMarkGroupA() && visibleLineCount[1] == 0) return 1;
    const CKScoreNoteLine* lines[2] = {GetNoteLine(first, voiceIndex), GetNoteLine(first + count - 1, voiceIndex)};
    const int l = GetLineSpace();
    const int stem = GetStemLength();
    float tip[2];
    float x[2];
    for (int k = 0; k < 2; ++k) {
        const CKScoreNoteLine* line = lines[k];
        if (line == nullptr || line->HasTupletFlag()) return 1;
        // y grows downwards, so an up stem ends above its note: a top note at y 60 with a stem of
        // 28 has its tip at 32.
        if (line->stemDir == kStemUp) tip[k] = static_cast<float>(GetPositionY(page, part, static_cast<int16_t>(line->stemTop), false) - stem);
        else if (line->stemDir == kStemDown) tip[k] = static_cast<float>(GetPositionY(page, part, static_cast<int16_t>(line->stemBottom), false) + stem);
        else return 1;
        x[k] = GetTickXFloat(part, line->tick, curSystem);
    }
    // The staff area is the track's band in the measure's system, from its minimum item y down to the
    // staff area bottom; positions carry the measure's yShift, so the band does too.
    const float areaTop = static_cast<float>(part->yShift + GetMinItemY(page));
    const float areaBottom = static_cast<float>(
        part->yShift + std::max(GetStaffAreaHeight(part), GetStaffTopY(page) + 4 * l));
    auto insideStaff = [&](float y) { return y >= areaTop && y <= areaBottom; };
    const float d = std::fabs(tip[0] - tip[1]);
    // With a line space of 8 the tips must differ by 8 to 12. Equal x values are turned away here,
    // as the slope divides by their difference.
    if (x[0] == x[1] || !insideStaff(tip[0]) || !insideStaff(tip[1]) || d < l || d > 1.5f * l) return 1;
    const float slope = (tip[0] - tip[1]) / (x[0] - x[1]);
    // A steeper beam is hard to follow: it stays flat and the stems take the difference.
    if (std::fabs(slope) > kSteepestSlope) return 1;
    // Tips at (100, 40) and (140, 50) give slope 0.25 and offset 15: 0.25 * 140 + 15 is 50 again.
    const float offset = (tip[1] * x[0] - x[1] * tip[0]) / (x[0] - x[1]);
    if (!skipNoteTest) {
        for (int i = first; i < first + count; ++i) {
            const CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
            if (line == nullptr || line->HasTupletFlag() || notation::BeamCount(line->valueCode) > kMostSlantedBeams) return 1;
            const float lineX = GetTickXFloat(part, line->tick, curSystem);
            const float beamY = slope * lineX + offset;
            for (int e = 0; e < line->GetNoteCount(); ++e) {
                const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
                if (note == nullptr) continue;
                const float headY = static_cast<float>(GetNoteY(note, page, part, false));
                const float gap = std::fabs(headY - beamY);
                // With a line space of 8 a head must be 16 to 32 from the beam, or its stem would
                // be too short or too long; one head outside that range makes the whole beam flat.
                if (gap < 2.0f * l || gap > 4.0f * l || !insideStaff(headY)) return 1;
            }
        }
    }
    if (outSlope) *outSlope = slope;
    if (outOffset) *outOffset = offset;
    return 0;
}

int CKBaseTrack::HasMarkOverlap(int start, int width) const {
    const CKScoreTrack* second = staff ? staff->CurrentTrack(1) : nullptr;
    if (second == nullptr) return 0;
    const int q = width / 4;
    // A quarter of the width is cut off at both ends, so a slight touch does not count: start 480
    // and width 480 test the ticks 600 to 840.
    const int low = start + q;
    const int high = start + width - q;
    int regionStart = -1;
    for (const auto& mark : second->markCopies) {
        if (mark->flagsD & kRegionStartMarks) regionStart = mark->endTick;
        if ((mark->flagsD & kRegionEndMark) && regionStart >= 0) {
            const int regionEnd = mark->endTick;
            // The third test catches a region that lies wholly inside the span, where neither low
            // nor high falls into it. Touching ends count as meeting.
            const bool meets = (low >= regionStart && low <= regionEnd) || (high >= regionStart && high <= regionEnd) ||
                               (regionStart >= low && regionStart <= high);
            if (meets) return 1;
        }
    }
    return 0;
}

void CKBaseTrack::SetBeamGroupStems(const StaffLayout* page, const CKScorePart* part, int voiceIndex, int first,
                                   int count) {
    if (page == nullptr || part == nullptr || voiceIndex < 0 || voiceIndex > 1 || count <= 0) return;
    bool tupletBeam = false;
    int forced = 0;
    int linkedUp = 0, linkedDown = 0;
    int lowest = 100, highest = -100;
    notation::StemNotes groupNotes;
    for (int i = first; i < first + count; ++i) {
        const CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
        // Leaves before anything is changed, and lets the loops below use their lines without a
        // null test.
        if (line == nullptr) return;
        // Tuplet members shorter than a quarter are beamed from the group's stem ends.
        if (line->UnderTupletBeam()) tupletBeam = true;
        // If several lines are forced, the last one's direction wins and is later given to the
        // whole group.
        if (line->forcedBeam || line->stemFixed) forced = line->stemDir2;
        if (line->crossIndex >= 0) (line->stemDir2 == kStemDown ? linkedDown : linkedUp)++;
        int low = 0, high = 0;
        if (LinePositions(*this, line, &low, &high)) {
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        }
        for (int e = 0; e < line->GetNoteCount(); ++e)
            if (const CKScoreNote* note = GetNote(line->GetNoteIndex(e))) groupNotes.Add(note->position);
    }
    // Two voices point apart, drum stems keep their instruments' sides; otherwise the group
    // stems by its note farthest from the middle line.
    const bool drumLayout = IsDrumKit() && (part->staffLayout & kDrumLayoutBit);
    int direction = 0;
    // Lines with a crossIndex outvote the notes: one down and one up is a tie and goes up, two
    // down against one up goes down.
    if (linkedUp + linkedDown > 0) direction = linkedDown > linkedUp ? kStemDown : kStemUp;
    else if (drumLayout || groupNotes.Empty()) direction = GetMajorityStemDirection(voiceIndex, first, count);
    else direction = groupNotes.Direction();
    if (direction == 0) return;
    for (int i = first; i < first + count; ++i) {
        CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
        if (line->stemDir == line->stemDir2) line->stemDir = line->stemDir2 = static_cast<uint16_t>(direction);
        if (forced != 0) line->stemDir = line->stemDir2 = static_cast<uint16_t>(forced);
        line->UpdateStemEnds(notes);
    }
    // The slope is taken with the stems the group now has; a tuplet's beam slants only when
    // the tuplet drawing beams the whole run.
    const bool maySlant = !tupletBeam || notedrawing::TupletBeamMaySlant(*this, voiceIndex, first, first + count);
    const int flat = maySlant ? ComputeBeamSlope(page, part, voiceIndex, first, count, nullptr, nullptr, false) : 1;
    for (int i = first; i < first + count; ++i) {
        CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
        line->beamLevels[3] = flat;
        // In a flat group the lines take over the group's extremes, so that stems end level: top
        // positions 5, 7 and 6 all become 7. This has to follow the slope test, which needs each
        // line's own ends. A group without notes still has its start values 100 and -100 and is
        // left alone.
        if (flat != 0 && lowest <= highest) {
            line->stemTop = static_cast<uint16_t>(highest);
            line->stemBottom = static_cast<uint16_t>(lowest);
        }
    }
}

void CKBaseTrack::ComputeBeamGeometry(const StaffLayout* page) {
    if (page == nullptr) return;
    for (int v = 0; v < static_cast<int>(visibleParts.size()); ++v) {
        const CKScorePart* part = GetVisiblePart(v);
        const CKScorePart* passes[2] = {part, nullptr};
        // repeatCount serves as the index of another measure here; its lines get their geometry
        // too, unless it is the measure itself or lies outside the list.
        if (part->HasMarkGroupA() && part->sameNotes == 0 && part->repeatCount >= 0 &&
            part->repeatCount != part->index && part->repeatCount < static_cast<int>(parts.size()))
            passes[1] = GetPart(part->repeatCount);
        for (const CKScorePart* pass : passes) {
            if (pass == nullptr) continue;
            for (int voiceIndex = 0; voiceIndex < 2; ++voiceIndex) {
                const int end = pass->firstLine[voiceIndex] + pass->lineCount[voiceIndex];
                for (int i = pass->firstLine[voiceIndex]; i < end;) {
                    const CKScoreNoteLine* line = GetNoteLine(i, voiceIndex);
                    if (line == nullptr) break;
                    int run = 0;
                    // beamGroup goes before tupletCount, so a tuplet at the start of a longer
                    // beamed run does not cut it short. A run of 0 falls to the single step below,
                    // which keeps the loop moving.
                    if (line->flags & kBeamedLine) run = line->beamGroup;
                    else if (line->flags & kTupletRun) run = line->tupletCount;
                    if (run > 0) {
                        SetBeamGroupStems(page, pass, voiceIndex, i, run);
                        i += run;
                    } else {
                        ++i;
                    }
                }
            }
        }
    }
}

int CKBaseTrack::GetNoteLineHeadGlyph(const CKScoreNoteLine* line, NoteItemList* font) const {
    if (line == nullptr) return 0;
    auto width = [&](int code) {
        if (font != nullptr) {
            const char16_t text[2] = {static_cast<char16_t>(code), 0};
            return font->TextExtent(text).width;
        }
        if (staff == nullptr) return 0;
        return MeasureGlyphInFontSlot(View(), staff->layout, kFontSlotNotation, static_cast<uint16_t>(code));
    };
    int glyph = NoteGlyphTable[std::min<int>(line->valueCode, kLastValueRow)][0];
    int widest = width(glyph);
    for (int e = 0; e < line->GetNoteCount(); ++e) {
        const CKScoreNote* note = GetNote(line->GetNoteIndex(e));
        if (note == nullptr) continue;
        const int code = note->drumHead == kCrossDrumHead ? GlyphAt(NoteGlyphTable, NoteGlyph::CrossHead) : GetNoteHeadGlyph(line, note);
        const int w = width(code);
        // A head must be strictly wider to replace the glyph, so on a tie the earlier one stays;
        // with neither font nor staff, widths are 0 and the value's own glyph is returned.
        if (w > widest) {
            widest = w;
            glyph = code;
        }
    }
    return glyph;
}
