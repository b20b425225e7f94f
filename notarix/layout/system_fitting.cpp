// Layout: fitting measures into systems, for the staff, the record tracks and the grade view.
#include <algorithm>

#include "layout/draw_prep_pass.h"
#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "score/score_track.h"

namespace {

// Bar flags of a measure that the print reflow widens for its repeat furniture.
constexpr uint64_t kWidenedFurniture = 0x20000 | 0x100000 | 0x800000 | 0x100 | 0x800 | 0x4000;
// The print reflow tests a measure against both masks, so 0x20000 alone is enough because it is in
// both, while 0x40 widens a measure only together with one of the furniture bits: 0x40 | 0x100
// passes, 0x40 alone does not.
constexpr uint64_t kWidenedRepeat = 0x40 | 0x20000;
constexpr uint64_t kLeadInByLineSpace = 0x80;

int Round(double value) { return static_cast<int>(value + 0.5); }

// True for a repeated measure whose repeats differ in notes or in lyrics. Such a measure takes its
// print width from ComputeMeasureWidth instead of its plain minimum width.
bool IsDifferingRepeat(const CKScorePart* part) {
    return part->repeatCount > 0 && !(part->sameNotes && part->sameLyrics);
}

// Header row of a system start: the clef.
int HeaderWidth(const StaffLayout& layout) { return std::max(0, layout.staffSizeCopy1 + layout.staffSize3x); }

// Lines linked to the other voice point their stems away from it. The links come after the notes joined
// their lines, so the arrangement gives the linked lines their direction before the beams and the mirror;
// lines the mirror sets and stems fixed by marks are left to them.
void PointLinkedStemsApart(CKScoreTrack& track) {
    for (int v = 0; v < 2; ++v)
        for (const auto& line : track.noteLines[v])
            if (line->crossIndex >= 0 && !line->IsRest() && line->links[2] == 0 && line->stemFixed == 0 &&
                line->forcedBeam == 0)
                track.UpdateNoteLineStem(line.get(), v);
}

// x of the track's shown measures, each system from the left margin and indent on.
void PlaceMeasures(CKScoreTrack& track, const StaffLayout& layout, const std::vector<int32_t>& systemStarts) {
    // Set before the loop as well, so that measures still get a place when the list of system
    // starts is empty.
    int x = layout.SystemLeft(0) + layout.systemIndent;
    for (int v = 0; v < static_cast<int>(track.visibleParts.size()); ++v) {
        // The binary search needs the starts in ascending order; an unsorted list would miss
        // breaks and let a system run on to the right.
        if (std::binary_search(systemStarts.begin(), systemStarts.end(), v)) x = layout.SystemLeft(v) + layout.systemIndent;
        CKScorePart* part = track.GetVisiblePart(v);
        // A missing measure takes no room, so its successor gets the x it would have had.
        if (part == nullptr) continue;
        part->x = x;
        x += part->width;
    }
}

}  // namespace

// Enters the same break in all visible tracks, so that their systems keep starting at the same
// measure. Negative indexes are ignored.
void CKMngPartLen::AddSystemStartAll(int v) {
    if (v < 0) return;
    for (int k = 0; k < VisibleTracks(); ++k)
        if (CKScoreTrack* track = owner->VisibleTrack(k)) track->AddSystemStart(v);
}

// Puts the saved spans back into the note lines of both voices. Arrange calls it on leaving the
// print widths, before it measures the natural widths again, since those should not be taken from
// spans left by print.
void CKMngPartLen::RestoreSavedSpans() {
    for (int k = 0; k < VisibleTracks(); ++k)
        if (CKScoreTrack* track = owner->VisibleTrack(k))
            for (auto& lines : track->noteLines)
                for (auto& line : lines) line->span = line->savedSpan;
}

// Fits the measures in one pass over the first track, which carries the widths for all: it fills a
// system until the next measure would overflow it or the measure limit is reached, then spreads
// the difference over the system. The other tracks copy the result, and only then come x
// positions, segments, heights and stems. Returns 1 when done or when no track is visible, and 0
// when a size or track is missing, by which time some fields may already have changed.
int CKMngPartLen::Arrange(void*) {
    if (owner == nullptr) return 0;
    StaffLayout& layout = owner->layout;
    if (layout.viewWidth <= 0 || layout.viewHeight <= 0) return 0;
    spacingMode = layout.spacingMode;
    bool fresh = false;
    // An arrangedSize below 1 means that no natural widths are held; CopyViewStyle sets it to 0
    // when the spacing mode changes. Equal spacing measures afresh on each call. Without a fresh
    // measure the loop below keeps the old breaks and widths.
    if (layout.arrangedSize < 1 || spacingMode == SpacingEqual) {
        if (!ComputeNaturalWidths()) return 0;
        fresh = true;
    }
    const int trackCount = VisibleTracks();
    if (trackCount == 0) return 1;
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return 0;
    // The count comes from the first track and indexes the measures of all the others, so the
    // visible tracks must have matching measure lists.
    const int n = static_cast<int>(first->visibleParts.size());
    // In the grade view the limit is the whole part count, so the count alone does not break the
    // line; elsewhere it is at least one measure per line.
    const int limit = layout.IsGradeView() ? static_cast<int>(first->parts.size())
                                           : std::max(owner->View().maxMeasuresPerLine, 1);
    for (int k = 0; k < trackCount; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr) return 0;
        // The systems are made again: no system is drawn, and heights read while arranging are
        // the track's own, not those of a system the last page drew.
        track->curSystem = -1;
        // Old breaks go only when new ones will be found; otherwise the loop below still reads
        // them through GetSystemStartPart.
        if (fresh) track->ClearSystems();
        track->ComputePartPositionRanges();
    }
    first = owner->VisibleTrack(0);

    if (layout.IsPrint() && layout.PrintReflow()) {
        // Measured at arrangedSize because the fitting loop later multiplies by the ratio from
        // that size to the current one. Measuring at the current size would scale these widths
        // twice. The size is put back after the loop.
        const int savedSize = layout.currentSize;
        layout.currentSize = layout.arrangedSize;
        for (int v = 0; v < n; ++v) {
            CKScorePart* part = first->GetVisiblePart(v);
            if (IsDifferingRepeat(part)) {
                MeasureWidthInfo info;
                if (ComputeMeasureWidth(v, part->repeatCount, &info)) {
                    part->width = info.width;
                    part->leadIn = info.leadIn;
                }
            }
            // The printWidened mark keeps a second print arrangement from adding the room again.
            // With a line space of 10 the width and the extra lead-in each grow by 20, once.
            if ((part->barFlags & kWidenedFurniture) && (part->barFlags & kWidenedRepeat) && !part->printWidened) {
                part->width += 2 * first->GetLineSpace();
                part->extraLeadIn += 2 * first->GetLineSpace();
                part->printWidened = 1;
            }
        }
        layout.currentSize = savedSize;
        // Makes the loop below and GradeViewWidth use the widths measured here for differing
        // repeats, and tells the next arrangement without print reflow to go back to natural
        // widths.
        layout.keepPrintWidths = 1;
    } else if (layout.keepPrintWidths) {
        // The spans must be back before NaturalWidth measures the notes, as the print widths no
        // longer apply.
        RestoreSavedSpans();
        for (int v = 0; v < n; ++v) {
            CKScorePart* part = first->GetVisiblePart(v);
            part->naturalWidth = NaturalWidth(first, part, 0);
        }
        layout.keepPrintWidths = 0;
    }

    const int usable = UsableWidth();
    const int header = HeaderWidth(layout);
    if (usable < 1 || header < 0) return 0;
    layout.nameRoom = owner->StaffNameRoom();
    // The first system leaves room for the staff names.
    const auto usableFrom = [&](int start) { return usable - (start == 0 ? layout.nameRoom : 0); };
    // Factor from the size the widths were measured at to the size now shown; it is 1 when either
    // lies outside the size table.
    const float ratio = owner->SizeRatio(layout.currentSize);
    auto partAt = [&](int v) { return first->GetVisiblePart(v); };
    // Spreads an amount over the measures [from, to]; the remainder goes to remainderTo.
    auto spread = [&](int from, int to, int amount, int remainderTo) {
        // Integer division and remainder add up to the whole amount for either sign: 10 over three
        // measures gives 3 each and 1 more to remainderTo, and -7 over two gives -3 each and -1
        // more.
        const int k = to - from + 1;
        if (k <= 0) return;
        for (int v = from; v <= to; ++v) {
            CKScorePart* part = partAt(v);
            part->width += amount / k;
            if (v == remainderTo) part->width += amount % k;
            // The cap keeps one measure from growing past the line, even if part of the amount is
            // then not handed out.
            part->width = std::min(part->width, usable);
        }
    };

    // s is the first measure of the open system, c the number of measures already in it and
    // lineWidth their total. A break before measure i leaves i where it is, so the measure is
    // taken again as the start of the next system, with atStart true.
    int s = 0, c = 0, lineWidth = 0;
    for (int i = 0; i < n;) {
        const bool isFirst = i == 0;
        const bool atStart = i == s;
        int keyRoom = 0, timeRoom = 0, clefRoom = 0;
        for (int k = 0; k < trackCount; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            CKScorePart* part = track->GetVisiblePart(i);
            track->SetPartTextWidths(part, &layout, atStart, isFirst);
            // The widest room of all tracks is used, so that notes after a key, time or clef
            // change start at the same x on each staff.
            keyRoom = std::max(keyRoom, part->keySigWidth);
            timeRoom = std::max(timeRoom, part->timeSigWidth);
            clefRoom = std::max(clefRoom, part->clefChangeWidth);
        }
        first = owner->VisibleTrack(0);
        CKScorePart* part = partAt(i);
        part->keySigWidth = keyRoom;
        part->timeSigWidth = timeRoom;
        part->clefChangeWidth = clefRoom;

        // With kept breaks only the rooms are refreshed. The last measure of a system gives up its
        // clef change room once the next measure turns out to start a system.
        if (!fresh && spacingMode != SpacingEqual) {
            ++i;
            s = first->GetSystemStartPart(i);
            if (i == s && i < n) partAt(i - 1)->clefChangeWidth = 0;
            continue;
        }

        const bool mergedWidths = layout.keepPrintWidths && IsDifferingRepeat(part);
        // A differing repeat under print widths starts from the width measured for it above; other
        // measures start from their minimum. At a ratio of 2 a minimum of 75 becomes 150.
        const int widthPart = mergedWidths ? part->width : part->minWidth;
        const int leadPart = mergedWidths ? part->leadIn : part->minLeadIn;
        int w = Round(widthPart * ratio);
        int lead = Round(leadPart * ratio);
        if (part->barFlags & kLeadInByLineSpace) lead += layout.currentSize;
        part->leadIn = lead;
        // On screen a measure with a key signature, or one that starts a system, reserves the
        // header width in place of the measured key width. Print keeps the measured width.
        if (!layout.IsPrint() && (keyRoom != 0 || isFirst || atStart)) keyRoom = header;
        // Equal spacing leaves these extras out, since they would make the measures differ in
        // width.
        if (spacingMode != SpacingEqual) w += part->extraLeadIn + lead + clefRoom + timeRoom + keyRoom;
        // Capping a single measure at the line guarantees that the first one of a system is
        // accepted, so the loop moves on however wide the music is.
        w = std::min(w, usableFrom(s));

        if ((lineWidth + w > usableFrom(s) && c >= 1) || c >= limit) {
            // With one measure in the line, the new one is squeezed in beside it instead of
            // leaving the first alone. For a usable width of 600 and measures of 400 and 300 the
            // excess is 100, so they end at 350 and 250.
            if (c < 2) {
                if (clefRoom > 0) {
                    w -= clefRoom;
                    part->clefChangeWidth = 0;
                }
                part->width = w;
                const int excess = lineWidth + w - usableFrom(s);
                spread(s, i, -excess, i);
                // The squeezed measure belongs to the closed system, so it must be passed here. If
                // it was the last one the loop ends with its system already recorded.
                ++i;
            } else {
                // The break falls before measure i. The previous measure now ends the system and
                // loses its clef change room, then the rest is shared out: 540 used of 600 by
                // three measures gives each 20 more.
                CKScorePart* previous = partAt(i - 1);
                lineWidth -= previous->clefChangeWidth;
                previous->width -= previous->clefChangeWidth;
                previous->clefChangeWidth = 0;
                spread(s, i - 1, usableFrom(s) - lineWidth, i - 1);
            }
            AddSystemStartAll(s);
            lineWidth = 0;
            c = 0;
            s = i;
            continue;
        }
        ++c;
        part->width = w;
        lineWidth += w;
        if (i + 1 < n) {
            ++i;
            continue;
        }
        // The last system is stretched to the full line too. A slack of 50 over three measures
        // gives 16 each, and the remainder of 2 goes to the measure before the last.
        const int slack = usableFrom(s) - lineWidth;
        const int k = i - s + 1;
        for (int v = s; v <= i; ++v) {
            CKScorePart* measure = partAt(v);
            measure->width += slack / k;
            if (k > 1 && v == i - 1) measure->width += slack % k;
            measure->width = std::min(measure->width, usable);
        }
        AddSystemStartAll(s);
        // i still points at the last measure here, so the loop has to be left explicitly.
        break;
    }

    for (int k = 1; k < trackCount; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr || track->visibleParts.empty()) return 0;
        first = owner->VisibleTrack(0);
        for (int v = 0; v < n; ++v) {
            const CKScorePart* from = partAt(v);
            CKScorePart* to = track->GetVisiblePart(v);
            // Only the first track was fitted. Copying all the rooms and the width keeps the bar
            // lines of the staves under each other; minWidth stays the track's own.
            to->keySigWidth = from->keySigWidth;
            to->timeSigWidth = from->timeSigWidth;
            to->leadIn = from->leadIn;
            to->extraLeadIn = from->extraLeadIn;
            to->clefChangeWidth = from->clefChangeWidth;
            to->width = from->width;
        }
    }

    for (int k = 0; k < trackCount; ++k) {
        // The x positions are sums of final widths, so this must follow the copying above.
        CKScoreTrack* track = owner->VisibleTrack(k);
        PlaceMeasures(*track, layout, track->systemStarts);
    }
    first = owner->VisibleTrack(0);

    // The lists of the former arrangement are dropped first, then one is built per measure from
    // the new widths and positions.
    ClearSegments();
    segmentLists.resize(static_cast<size_t>(std::max(n, 0)));
    for (int v = 0; v < n; ++v) BuildSegments(v, &segmentLists[v]);

    for (int k = 0; k < trackCount; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        // Rebuilt in step with systemStarts, so that a system's index finds its height as well as
        // its first measure.
        track->systemHeights.clear();
        for (int system = 0; system < static_cast<int>(track->systemStarts.size()); ++system)
            track->AddSystemHeight(system);
    }
    for (int k = 0; k < trackCount; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (!layout.IsPrint() && layout.replaceRequest == 1) {
            track->PlaceNotes();
            layout.replaceRequest = 0;
        }
        // The order counts: linked lines get their direction before the beams are computed, the
        // mirror follows the beams, and the two tuplet steps come last so that they work on stems
        // already settled.
        track->SetSystemScales();
        PointLinkedStemsApart(*track);
        track->ComputeBeamGeometry(&layout);
        track->ApplyClefChangeMarks();
        track->MirrorLinkedNoteLines();
        PointTupletStemsToTheirSide(*track);
        UnifySplitTupletStemEnds(*track);
    }
    owner->VisibleTrack(0);
    return 1;
}

// Record tracks follow the score tracks in the visible order. They take their widths and system
// breaks from the first score track, so Arrange must have filled these before. Returns 0 when
// there is no record track.
int CKMngPartLen::ArrangeRecordTracks() {
    if (owner == nullptr) return 0;
    StaffLayout& layout = owner->layout;
    if (layout.viewWidth <= 0 || layout.viewHeight <= 0) return 0;
    spacingMode = layout.spacingMode;
    const int trackCount = VisibleTracks();
    const int firstRecord = ScoreTrackCount();
    if (firstRecord >= trackCount) return 0;
    if (layout.arrangedSize < 1 && !ComputeRecordTrackWidths()) return 0;
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return 0;
    if (layout.keepPrintWidths) {
        for (int k = firstRecord; k < trackCount; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            for (int v = 0; v < static_cast<int>(track->visibleParts.size()); ++v) {
                CKScorePart* part = track->GetVisiblePart(v);
                part->naturalWidth = NaturalWidth(track, part, 0);
            }
        }
        layout.keepPrintWidths = 0;
    }
    first = owner->VisibleTrack(0);
    const int n = static_cast<int>(first->visibleParts.size());
    if (UsableWidth() > 0) {
        for (int v = 0; v < n; ++v) {
            // The breaks of the first score track decide what starts a line.
            const bool lineStart = std::find(first->systemStarts.begin(), first->systemStarts.end(), v) !=
                                   first->systemStarts.end();
            for (int k = firstRecord; k < trackCount; ++k) {
                CKScoreTrack* track = owner->VisibleTrack(k);
                CKScorePart* part = track->GetVisiblePart(v);
                track->SetPartTextWidths(part, &layout, lineStart, v == 0);
                CKScorePart* score = owner->VisibleTrack(0)->GetVisiblePart(v);
                // Key and time rooms grow to the widest of score and record staves, and the loop
                // below copies them back to the record tracks. The measure width itself stays as
                // fitted.
                score->keySigWidth = std::max(score->keySigWidth, part->keySigWidth);
                score->timeSigWidth = std::max(score->timeSigWidth, part->timeSigWidth);
            }
        }
    }
    for (int k = firstRecord; k < trackCount; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        first = owner->VisibleTrack(0);
        for (int v = 0; v < n && v < static_cast<int>(track->visibleParts.size()); ++v) {
            const CKScorePart* from = first->GetVisiblePart(v);
            CKScorePart* to = track->GetVisiblePart(v);
            to->keySigWidth = from->keySigWidth;
            to->timeSigWidth = from->timeSigWidth;
            to->leadIn = from->leadIn;
            to->width = from->width;
            // The score's clef change room is folded into the extra lead-in: 8 extra and 12 for
            // the clef become 20.
            to->extraLeadIn = from->extraLeadIn + from->clefChangeWidth;
        }
        track->SetSystemScales();
        track->ComputeBeamGeometry(&layout);
        PointTupletStemsToTheirSide(*track);
        UnifySplitTupletStemEnds(*track);
        // Uses the first track's breaks instead of the record track's own list, so both get the
        // same x for each measure.
        PlaceMeasures(*track, layout, first->systemStarts);
    }
    return 1;
}

// Adds up the width of all measures set in one line at the current size, without changing the
// layout. It needs widths that are already measured and returns -1 when there are none, in print,
// or when a track or measure is missing.
int CKMngPartLen::GradeViewWidth() {
    if (owner == nullptr) return -1;
    const StaffLayout& layout = owner->layout;
    if (layout.arrangedSize < 1 || layout.IsPrint()) return -1;
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return -1;
    const float ratio = owner->SizeRatio(layout.currentSize);
    const int header = HeaderWidth(layout);
    int total = 0;
    for (int v = 0; v < static_cast<int>(first->visibleParts.size()); ++v) {
        const CKScorePart* part = first->GetVisiblePart(v);
        if (part == nullptr) return -1;
        const bool mergedWidths = layout.keepPrintWidths && IsDifferingRepeat(part);
        const int widthPart = mergedWidths ? part->width : part->minWidth;
        const int leadPart = mergedWidths ? part->leadIn : part->minLeadIn;
        // Each term is rounded by itself, so the total can differ by a few pixels from rounding
        // the sum. Key and time rooms get five percent more, and the key room is at least the
        // header: with ratio 1, a key of 30 and a header of 44, 46.2 rounds to 46.
        total += Round((part->clefChangeWidth + part->extraLeadIn) * ratio) + Round(part->timeSigWidth * ratio * 1.05) +
                 Round(leadPart * ratio) + Round(widthPart * ratio) +
                 Round(std::max(part->keySigWidth, header) * ratio * 1.05);
    }
    return total + Round(layout.systemIndent * ratio * 1.05);
}
