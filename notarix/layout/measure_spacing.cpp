// Layout: horizontal spacing: natural measure widths, voice columns and the segments of a measure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/text_measure.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

// Room factor of the shortest line by note value code.
constexpr double kValueFactor[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.5, 1.5, 2.0, 3.0, 4.0, 4.0};
// Bounds the lookup in ValueFactor, so the count follows the table when entries are added.
constexpr int kValueFactorCount = static_cast<int>(sizeof kValueFactor / sizeof kValueFactor[0]);
constexpr int kWholeValueCode = 11;
// An exponent below 1 makes width grow more slowly than duration: a line four times as long gets
// 4^0.3, about 1.5 times the span.
constexpr float kSpanExponent = 0.3f;
constexpr char kWidestNoteName[] = "\xEC\x8F\xA0#";  // "쏠#"
constexpr char kWidestNumberName[] = "9#";

// Truncates toward zero, saturating: odd meters and lengths from files must not overflow.
int SaturatedInt(double value) {
    // Written as a negated comparison so that NaN, which fails every comparison, also lands here
    // and becomes 0 instead of reaching the cast.
    if (!(value > -1e9)) return value != value ? 0 : -1000000000;
    if (value > 1e9) return 1000000000;
    return static_cast<int>(value);
}

// A measure rest has no fixed length, so its factor is worked out from the meter: timeSig {4, 3}
// gives 3 * 4 / 4 = 3, and {8, 6} also gives 3. The division is on integers, so {8, 1} comes to 0
// and falls back to 1.0, as does a divisor of 0. A value code past the end of the table gives 0,
// which leaves the line without a density of its own.
double ValueFactor(const CKScoreNoteLine* line, const CKScorePart* part) {
    if ((line->kind & CKScoreNoteLine::kMeasureRest) && line->valueCode >= kWholeValueCode) {
        const int denominator = part->timeSig[0];
        const int factor = denominator > 0 ? part->timeSig[1] * 4 / denominator : 0;
        return factor > 0 ? factor : 1.0;
    }
    return line->valueCode < kValueFactorCount ? kValueFactor[line->valueCode] : 0.0;
}

// Index of each voice's shortest line (the first of equal ones) in every part; -1 without lines.
void IndexShortestLines(CKBaseTrack& track) {
    // Works on all parts and not just the visible ones, because a merged pass is looked up by its
    // index in the full list. ComputeDensity and PlaceVoiceColumns read the result, so this has to
    // run before either of them.
    for (auto& part : track.parts) {
        for (int voice = 0; voice < 2; ++voice) {
            const auto& lines = track.noteLines[voice];
            const int count = static_cast<int>(lines.size());
            const int first = std::clamp(part->firstLine[voice], 0, count);
            // The lower bound is first, so a bad count from the data gives an empty range, not a
            // reversed one.
            const int end = std::clamp(part->firstLine[voice] + std::max(part->lineCount[voice], 0), first, count);
            int shortest = -1;
            for (int i = first; i < end; ++i)
                if (lines[i]->duration > 0 && (shortest < 0 || lines[i]->duration < lines[shortest]->duration))
                    shortest = i;
            // The index is capped before it is narrowed, since a value that wrapped to a negative
            // would read as "no line".
            part->shortestLine[voice] = static_cast<int16_t>(std::min(shortest, 0x7FFF));
        }
    }
}

}  // namespace

// Needs an owner; unlike VisibleTracks it does not check for one.
const StaffLayout& CKMngPartLen::Layout() const { return owner->layout; }

int CKMngPartLen::UsableWidth() const { return Layout().systemWidth - Layout().systemIndent; }

int CKMngPartLen::VisibleTracks() const { return owner ? owner->VisibleTrackCount(false) : 0; }

// The record tracks are counted off the end of the visible ones: with 5 visible and 2 record
// tracks, indexes 0 to 2 are score tracks and 3 to 4 are record tracks.
int CKMngPartLen::ScoreTrackCount() const {
    return std::max(0, VisibleTracks() - std::max(0, Layout().recordTrackCount));
}

// The two indexes are different numberings: v counts visible measures, while a merged pass is
// given by its place in the full part list. Passing one for the other picks the wrong measure.
CKScorePart* CKMngPartLen::PartOf(const CKBaseTrack* track, int v, bool merged) {
    if (track == nullptr) return nullptr;
    return merged ? track->GetPart(v) : track->GetVisiblePart(v);
}

// Gives the half-open range [first, end) of the part's lines in the track-wide list of the voice.
// Both ends are clamped to the list, so callers can index without checks, and an empty or damaged
// part gives first == end.
void CKMngPartLen::LineRange(const CKBaseTrack* track, const CKScorePart* part, int voice, int* first,
                             int* end) {
    const int count = static_cast<int>(track->noteLines[voice].size());
    *first = std::clamp(part->firstLine[voice], 0, count);
    *end = std::clamp(part->firstLine[voice] + std::max(part->lineCount[voice], 0), *first, count);
}

int CKMngPartLen::HeadWidth(const CKBaseTrack* track, const CKScoreNoteLine* line) const {
    return track->GetNoteLineHeadWidth(nullptr, line, nullptr);
}

// Answers the width of the chord symbol that starts exactly at the tick, or 0 without one. If
// several entries share the tick, the last one decides.
int CKMngPartLen::ChordRoomAt(const CKScorePart* part, int tick) const {
    const ScoreData* song = owner->scoreData.get();
    if (song == nullptr || !song->chords) return 0;
    const auto& entries = song->chords->entries;
    int room = 0;
    const int first = std::max(part->firstChord, 0);
    const int end = std::min<int>(first + std::max(part->chordCount, 0), static_cast<int>(entries.size()));
    // The range of entries belongs to the part, so this scans the chords of one measure, not of
    // the song.
    for (int c = first; c < end; ++c) {
        const CodeEntry* chord = entries[c].get();
        if (chord->startTick != tick) continue;
        std::string text = std::string(chord->shownRoot) + chord->shownQuality;
        // The bass is added straight after the quality, and its own quality counts only when a
        // bass root is present.
        if (chord->shownBassRoot[0] != '\0') text += std::string(chord->shownBassRoot) + chord->shownBassQuality;
        room = MeasureInFontSlot(owner->View(), Layout(), kFontSlotChord, text.c_str());
    }
    return room;
}

// Runs in a fixed order: every track is reset and indexed first, then each measure is measured
// across all tracks, and last the spans are saved. The measuring reads the shortest lines of all
// tracks, so the first loop must be finished before the second begins. Returns 0 as soon as a
// track or a measure fails.
int CKMngPartLen::ComputeNaturalWidths() {
    StaffLayout& layout = owner->layout;
    // Stays -1 on every early return, so a failed run cannot pass for one arranged at the current
    // size.
    layout.arrangedSize = -1;
    const int n = VisibleTracks();
    for (int k = 0; k < n; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr) return 0;
        track->ClearSystems();
        track->ComputePartPositionRanges();
        IndexShortestLines(*track);
    }
    if (UsableWidth() <= 0) return 0;
    CKScoreTrack* first = owner->VisibleTrack(0);
    if (first == nullptr) return 0;
    // The first visible track sets the number of measures, and its parts alone receive the width
    // and the lead-in found here.
    for (int v = 0; v < static_cast<int>(first->visibleParts.size()); ++v) {
        MeasureWidthInfo info;
        if (!ComputeMeasureWidth(v, -1, &info)) return 0;
        CKScorePart* part = first->GetVisiblePart(v);
        part->minWidth = info.width;
        part->minLeadIn = info.leadIn;
    }
    layout.arrangedSize = layout.currentSize;
    for (int k = 0; k < n; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        // Taken after SynchroniseVoices has changed the spans, so the copy holds the final natural
        // values.
        for (auto& lines : track->noteLines)
            for (auto& line : lines) line->savedSpan = line->span;
    }
    return 1;
}

// Measures each record track by itself. The density still comes from the score tracks, since
// ComputeDensity looks at nothing else, so record measures start from the same scale as the score
// above them.
int CKMngPartLen::ComputeRecordTrackWidths() {
    const int n = VisibleTracks();
    const int firstRecord = ScoreTrackCount();
    if (UsableWidth() <= 0) return 0;
    for (int k = firstRecord; k < n; ++k) {
        CKScoreTrack* track = owner->VisibleTrack(k);
        if (track == nullptr) return 0;
        IndexShortestLines(*track);
        // The end index is inclusive; a negative one means up to the last visible part.
        const int last = track->visibleEnd >= 0 ? track->visibleEnd : static_cast<int>(track->visibleParts.size()) - 1;
        for (int v = std::max(track->visibleStart, 0); v <= last; ++v) {
            MeasureWidthInfo info;
            CKScorePart* part = track->GetVisiblePart(v);
            if (part == nullptr) return 0;
            info.density = 0;
            // A measure for which the score tracks give no density is passed over and keeps the
            // width it had.
            if (!ComputeDensity(v, -1, &info)) continue;
            const int voices = std::max(part->voiceCount, 1);
            for (int voice = 0; voice < voices && voice < 2; ++voice)
                if (!PlaceVoiceColumns(track, part, voice, &info)) return 0;
            part->minWidth = info.width;
            part->minLeadIn = info.leadIn;
        }
        for (auto& lines : track->noteLines)
            for (auto& line : lines) line->savedSpan = line->span;
    }
    return 1;
}

// Finds the width that satisfies the neediest voice of measure v, then lets SynchroniseVoices
// bring the others into step. A merged index of 0 or more adds a second pass over that part, so
// both passes must fit the same measure; -1 means there is none. Returns 0 when a part is absent
// or any stage fails.
int CKMngPartLen::ComputeMeasureWidth(int v, int merged, MeasureWidthInfo* info) {
    *info = MeasureWidthInfo{};
    if (!ComputeDensity(v, merged, info)) return 0;
    const double density = info->density;
    const int n = VisibleTracks();
    const int scoreTracks = ScoreTrackCount();
    int widest = 0;
    int longestLead = 0;
    for (int pass = 0; pass < (merged >= 0 ? 2 : 1); ++pass) {
        for (int k = 0; k < n; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            CKScorePart* part = PartOf(track, pass == 0 ? v : merged, pass == 1);
            if (part == nullptr) return 0;
            const int voices = std::clamp(part->voiceCount, 1, 2);
            for (int voice = 0; voice < voices; ++voice) {
                // PlaceVoiceColumns overwrites the density with its own result, so each voice has
                // to be given the shared value again.
                info->density = density;
                if (!PlaceVoiceColumns(track, part, voice, info) || info->width == -1) return 0;
                // Record tracks are placed too, because their spans are needed later, but they do
                // not widen the score's measure.
                if (k < scoreTracks) {
                    widest = std::max(widest, info->width);
                    longestLead = std::max(longestLead, info->leadIn);
                }
            }
        }
    }
    info->leadIn = std::max(longestLead, Layout().minLeadIn);
    // Restores the shared density, which would otherwise be left as the last voice's.
    info->density = density;
    info->width = widest;
    return SynchroniseVoices(v, merged, info) ? 1 : 0;
}

// Finds the width per tick that the tightest voice needs, along with the shortest duration. A
// voice asks for two head widths, times the value factor, over the duration of its shortest line:
// a head of 10, factor 1.0 and 120 ticks give 20 / 120, about 0.17. The largest demand wins.
// Returns 0 unless both results are above zero.
int CKMngPartLen::ComputeDensity(int v, int merged, MeasureWidthInfo* info) {
    const int scoreTracks = ScoreTrackCount();
    double density = 0;
    int shortest = 0;
    for (int pass = 0; pass < (merged >= 0 ? 2 : 1); ++pass) {
        for (int k = 0; k < scoreTracks; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            const CKScorePart* part = PartOf(track, pass == 0 ? v : merged, pass == 1);
            if (part == nullptr) return 0;
            // A track whose notes ended before another's last measure has nothing there to space.
            if (part->lineCount[0] == 0 && part->lineCount[1] == 0) continue;
            double voiceDensity = 0;
            for (int voice = 0; voice < 2; ++voice) {
                const CKScoreNoteLine* line =
                    part->shortestLine[voice] >= 0 ? track->GetNoteLine(part->shortestLine[voice], voice) : nullptr;
                // A part that has lines must have a timed one in the first voice, or the whole
                // measure fails; the second voice is optional.
                if (line == nullptr) {
                    if (voice == 0) return 0;
                    continue;
                }
                const int d = line->duration;
                if (d > 0) {
                    voiceDensity = HeadWidth(track, line) * 2.0 * ValueFactor(line, part) / d;
                    shortest = shortest == 0 ? d : std::min(shortest, d);
                }
                density = std::max(density, voiceDensity);
            }
        }
    }
    info->density = density;
    info->shortest = shortest;
    return shortest > 0 && density > 0 ? 1 : 0;
}

// Gives the line its natural span and stores it in the line as well. Outside compressed spacing
// this is the duration itself. In compressed spacing baseWidth is scaled by the duration ratio to
// the power 0.3: base 120, shortest 120 and duration 480 give 120 * 4^0.3, about 182.
float CKMngPartLen::NoteLineSpan(CKScoreNoteLine* line, int baseWidth, int baseDuration) const {
    if (line == nullptr) return 0;
    float span = 0;
    if (spacingMode != SpacingCompressed) {
        span = static_cast<float>(line->duration);
    } else if (baseDuration > 0) {
        const float ratio = static_cast<float>(line->duration) / static_cast<float>(baseDuration);
        // A line as long as the voice's shortest has ratio 1 and gets baseWidth unchanged.
        span = static_cast<float>(baseWidth * std::pow(static_cast<double>(ratio), static_cast<double>(kSpanExponent)));
    } else if (baseWidth > 0) {
        // Without a shortest line in the voice, baseWidth also serves as the duration to compare
        // with.
        const float ratio = static_cast<float>(line->duration) / static_cast<float>(baseWidth);
        span = static_cast<float>(baseWidth * std::pow(static_cast<double>(ratio), static_cast<double>(kSpanExponent)));
    }
    line->span = span;
    return span;
}

// Undoes the step from span to width, so that span * density gives the width back. A density of 0
// answers 0 instead of dividing.
float CKMngPartLen::WidthToSpan(int width, double density) const {
    return density > 0 ? static_cast<float>(width / density) : 0.0f;
}

// The result is in span units, not drawing units. In compressed spacing it sums the current spans,
// so it changes once PlaceVoiceColumns or SynchroniseVoices has rewritten them.
float CKMngPartLen::NaturalWidth(const CKBaseTrack* track, const CKScorePart* part, int voice) const {
    if (track == nullptr || part == nullptr || voice < 0 || voice > 1) return 0;
    if (spacingMode == SpacingLinear || spacingMode == SpacingEqual) return static_cast<float>(part->length);
    if (spacingMode != SpacingCompressed) return 0;
    int first = 0, end = 0;
    LineRange(track, part, voice, &first, &end);
    float sum = 0;
    for (int i = first; i < end; ++i) sum += track->noteLines[voice][i]->span;
    return sum;
}

// Walks the voice's lines from left to right and finds the room each needs for its head, lyric,
// chord, note name and grace notes. Compressed spacing writes the room actually taken back into
// the spans; linear spacing keeps the durations and looks for one width per tick that fits all
// lines. The density in info is an input and is replaced on return.
int CKMngPartLen::PlaceVoiceColumns(CKBaseTrack* track, CKScorePart* part, int voice, MeasureWidthInfo* info) {
    if (track == nullptr || part == nullptr || voice < 0 || voice > 1) return 0;
    const StaffLayout& layout = Layout();
    if (spacingMode == SpacingEqual) {
        info->leadIn = 0;
        // Every measure gets the same share of the line whatever it holds: 1000 usable at 4 per
        // line gives 250. The max keeps a setting of 0 from dividing.
        info->width = UsableWidth() / std::max(layout.equalMeasuresPerLine, 1);
        info->density = part->length > 0 ? info->width / part->length : 0;
        return 1;
    }
    const bool compressed = spacingMode == SpacingCompressed;
    auto& lines = track->noteLines[voice];
    int first = 0, end = 0;
    LineRange(track, part, voice, &first, &end);
    if (!compressed) {
        for (int i = first; i < end; ++i) lines[i]->textAlign = 1;
        // The last line of the measure looks at the first of the next one.
        for (int i = first; i < end && i + 1 < static_cast<int>(lines.size()); ++i) {
            // Alignment 0 starts the text at the head's x, so what is too wide runs to the right,
            // where a follower without lyric leaves space. The last line of the whole voice has no
            // follower and stays at 1.
            const CKScoreNoteLine* next = lines[i + 1].get();
            if (next->IsRest() || !next->hasLyric) lines[i]->textAlign = 0;
        }
    }
    // Taken from this voice, while info->shortest covers all score tracks; the voice's shortest
    // line therefore gets a span equal to info->shortest.
    int baseDuration = 0;
    if (compressed && part->shortestLine[voice] >= 0)
        if (const CKScoreNoteLine* shortestLine = track->GetNoteLine(part->shortestLine[voice], voice))
            baseDuration = shortestLine->duration;

    const double density = info->density;
    const int currentSize = layout.currentSize;
    const bool printLayout = layout.IsPrint();
    int noteNameRoom = 0;
    // Measured once on a fixed widest name, so the room does not depend on which notes the measure
    // holds.
    if (layout.noteNameMode != 0 && !track->IsDrumKit())
        noteNameRoom = MeasureInFontSlot(owner->View(), layout, kFontSlotNoteName, kWidestNoteName);
    if (!printLayout && (layout.noteNameMode == 3 || layout.noteNameMode == 4))
        noteNameRoom =
            std::max(noteNameRoom, MeasureInFontSlot(owner->View(), layout, kFontSlotNoteName, kWidestNumberName));

    // x is the place of the current head. t is where the lyric starts while a line is being
    // placed, and the right edge of that lyric once the line is done.
    int x = 0, t = 0, prevHead = 0, leadIn = 0;
    float prevSpan = 0;
    double needed = 0;
    CKScoreNoteLine* prevLine = nullptr;
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        const int h = HeadWidth(track, line);
        float span = NoteLineSpan(line, info->shortest, baseDuration);
        // a is the room from this head to the next. It begins with the natural width plus half a
        // head, and each later demand can raise it but not lower it.
        int a = std::max(0, SaturatedInt(span * density)) + h / 2;
        const int lyricWidth = line->hasLyric ? track->GetLyricTextWidth(line) : 0;
        a = std::max(a, noteNameRoom);
        a = std::max(a, ChordRoomAt(part, line->tick));
        if (line->links[0] != 0 || line->chordSeconds != 0) a = std::max(a, 4 * h);
        // The line linked in the other voice asks for the same room, measured by its own head.
        if (line->links[1] != 0)
            if (const CKScoreNoteLine* other = track->GetNoteLine(line->crossIndex, 1 - voice))
                a = std::max(a, 4 * HeadWidth(track, other));
        // Room in front of the head: size 10 with two grace notes gives 5 + 15 * 2 = 35.
        const int grace = line->hasGrace ? currentSize / 2 + static_cast<int>(1.5 * currentSize) * line->graceCount : 0;
        const int align = line->textAlign;
        if (i == first) {
            // Half the lyric is set aside before the first head, so that a centred text does not
            // start left of the measure's content.
            leadIn = std::max(leadIn, lyricWidth / 2);
            x = leadIn;
            if (lyricWidth > 0) {
                t = std::max(0, TextXFromHeadX(x, align, lyricWidth, h));
                // The text may not start below 0, so the head moves instead. With a lyric of 40
                // and a head of 10, x starts at 20. Centred text begins at 5 and the head stays;
                // with alignment 2 the text would begin at -10, is held at 0, and the head moves
                // to 30.
                x = std::max(x, HeadXFromTextX(t, align, lyricWidth, h));
            }
            leadIn = x;
            // Grace notes wider than the lead-in push the head behind them, and the text follows
            // the head.
            if (grace > leadIn) {
                x = grace + h;
                t = TextXFromHeadX(x, align, lyricWidth, h);
            }
            leadIn = x;
        } else {
            x += grace;
            if (lyricWidth > 0) {
                const int wanted = TextXFromHeadX(x, align, lyricWidth, h);
                // t still holds the right edge of the previous lyric. A text that would touch or
                // overlap it starts 2 further on.
                t = wanted <= t ? t + 2 : wanted;
                // Linear spacing tries both alignments 0 and 1, because the worst width per tick
                // of any single line scales the whole measure.
                if (!compressed && align != 0) {
                    int head[2], text[2];
                    double r[2], q[2];
                    for (int k = 0; k < 2; ++k) {
                        head[k] = std::max(x, HeadXFromTextX(t, k, lyricWidth, h));
                        text[k] = TextXFromHeadX(head[k], k, lyricWidth, h);
                        // r is the width per tick that the gap since the previous head would
                        // force, and q is what this line would force by its own room and text.
                        r[k] = prevSpan > 0 ? (head[k] - prevHead) / prevSpan : 0;
                        q[k] = span > 0 ? std::max(a, text[k] + lyricWidth - head[k]) / span : 0;
                    }
                    bool zeroWins;
                    // The shorter of the two neighbours has fewer ticks to spread its room over,
                    // so its demand is compared first and the other one breaks a tie. If both are
                    // equal, alignment 1 stays.
                    if (span > prevSpan) zeroWins = r[0] < r[1] || (r[0] == r[1] && q[0] < q[1]);
                    else zeroWins = q[0] < q[1] || (q[0] == q[1] && r[0] < r[1]);
                    const int winner = zeroWins ? 0 : 1;
                    line->textAlign = static_cast<uint16_t>(winner);
                    x = head[winner];
                    t = text[winner];
                } else {
                    // The alignment is fixed here, so either a text that was pushed right pulls
                    // the head after it, or the text is set back under the head.
                    const int headAtText = HeadXFromTextX(t, align, lyricWidth, h);
                    if (headAtText > x) x = headAtText;
                    else t = TextXFromHeadX(x, align, lyricWidth, h);
                }
                if (line->hasGrace) x += grace;
            }
        }
        if (!compressed) {
            // Raises the common width per tick by this line's room and, below, by the real
            // distance from the previous head.
            if (span > 0) needed = std::max(needed, a / static_cast<double>(span));
            if (prevLine != nullptr && prevSpan > 0) needed = std::max(needed, (x - prevHead) / static_cast<double>(prevSpan));
        } else {
            // The last line has no following head to make room for its text, so its lyric has to
            // fit inside the measure.
            if (i + 1 == end && lyricWidth > 0) a = std::max(a, t + lyricWidth - x);
            // The span becomes the room really needed, expressed at the shared density.
            span = density > 0 ? static_cast<float>(a / density) : 0.0f;
            line->span = span;
            // Only now is the distance between the two heads known, including grace notes and
            // pushed lyrics, so the previous line's span is replaced by it.
            if (prevLine != nullptr) prevLine->span = WidthToSpan(std::max(0, x - prevHead), density);
        }
        prevSpan = span;
        t += lyricWidth;
        prevHead = x;
        prevLine = line;
        x += a;
    }
    if (!compressed) {
        // One rate stretches the whole measure: if the worst pair of heads needs 60 for 120 ticks,
        // a measure of 1920 ticks becomes 960 wide.
        info->width = SaturatedInt(NaturalWidth(track, part, voice) * needed);
        info->density = needed;
        info->leadIn = leadIn;
    } else {
        info->leadIn = leadIn;
        // The measure must hold both the last column and the last lyric, whichever reaches
        // further; the lead-in is reported separately.
        info->width = std::max(x, t) - leadIn;
        const float natural = NaturalWidth(track, part, voice);
        if (natural > 0) info->density = info->width / natural;
    }
    return 1;
}

// Makes voices sounding together take up the same width, so that equal ticks fall at equal x. At
// each moment the score voice with the largest span per step leads, and the others are owed the
// difference. Two lines of 240 ticks and span 100 against one of 480 ticks and span 150: at step
// 120 the rates are 50 and 37.5, so the long line gains 4 * 12.5 and ends at 200.
int CKMngPartLen::SynchroniseVoices(int v, int merged, MeasureWidthInfo*) {
    const int n = VisibleTracks();
    CKScoreTrack* first = owner->VisibleTrack(0);
    CKScorePart* firstPart = PartOf(first, v, false);
    if (firstPart == nullptr) return 0;
    // One voice without a merged pass has nothing to be matched with, so its spans already are the
    // natural width.
    const bool single = n == 1 && std::clamp(firstPart->voiceCount, 1, 2) == 1 && merged < 0;
    // Linear spacing needs no synchronising but its measures still span their length.
    if (spacingMode != SpacingCompressed || single) {
        for (int k = 0; k < n; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            CKScorePart* part = PartOf(track, v, false);
            if (part == nullptr) return 0;
            part->naturalWidth = NaturalWidth(track, part, 0);
        }
        return 1;
    }
    const int step = CommonStep(v, merged);
    const int scoreTracks = ScoreTrackCount();
    std::vector<VoiceCursor>& cursors = cursors_;
    cursors.clear();
    for (int pass = 0; pass < (merged >= 0 ? 2 : 1); ++pass) {
        for (int k = 0; k < n; ++k) {
            CKScoreTrack* track = owner->VisibleTrack(k);
            CKScorePart* part = PartOf(track, pass == 0 ? v : merged, pass == 1);
            if (part == nullptr) return 0;
            for (int voice = 0; voice < std::clamp(part->voiceCount, 1, 2); ++voice) {
                // The part's start tick is the cursor's offset, which puts a merged pass from
                // elsewhere in the song on the same time axis as measure v.
                VoiceCursor cursor{track, voice, k < scoreTracks, part->startTick, 0, 0};
                LineRange(track, part, voice, &cursor.line, &cursor.end);
                cursors.push_back(cursor);
            }
        }
    }
    const int length = firstPart->length;
    // Rates stay the same inside a line, so whole runs of steps are taken at once up to the
    // next line start or end.
    for (int s = 0; s < length;) {
        double top = 0;
        std::vector<double>& rates = rates_;
        rates.assign(cursors.size(), -1);
        // Rounded up, so that a remainder shorter than a step still moves the loop to its end.
        int stepsToEvent = (length - s + step - 1) / step;
        for (size_t c = 0; c < cursors.size(); ++c) {
            VoiceCursor& cursor = cursors[c];
            if (cursor.line >= cursor.end) continue;
            const CKScoreNoteLine* line = cursor.track->noteLines[cursor.voice][cursor.line].get();
            const int start = line->tick - cursor.offset;
            // This voice has not begun its next line yet. It takes no part in the run, which is
            // cut short so that the line is met when it starts.
            if (start > s) {
                stepsToEvent = std::min(stepsToEvent, (start - s + step - 1) / step);
                continue;
            }
            const int duration = std::max(line->duration, 1);
            rates[c] = static_cast<double>(line->span) * step / duration;
            // Record tracks adapt to the score but do not set the pace, so what they are owed can
            // also be negative.
            if (cursor.scoreTrack) top = std::max(top, rates[c]);
            stepsToEvent = std::min(stepsToEvent, std::max(1, (duration - cursor.consumed + step - 1) / step));
        }
        // At least one step is taken each time round; without it the loop could stand still.
        stepsToEvent = std::max(stepsToEvent, 1);
        for (size_t c = 0; c < cursors.size(); ++c) {
            if (rates[c] < 0) continue;
            VoiceCursor& cursor = cursors[c];
            CKScoreNoteLine* line = cursor.track->noteLines[cursor.voice][cursor.line].get();
            cursor.owed += stepsToEvent * (top - rates[c]);
            cursor.consumed += stepsToEvent * step;
            if (cursor.consumed >= line->duration) {
                // The debt is gathered over the whole line and paid when the line ends, so the
                // rate computed from its span stays constant while it is being walked.
                line->span += static_cast<float>(cursor.owed);
                ++cursor.line;
                cursor.consumed = 0;
                cursor.owed = 0;
            }
        }
        s += stepsToEvent * step;
    }
    // After matching, the first voice of the first track stands for the whole measure, and every
    // track's part receives the same value.
    const float natural = NaturalWidth(first, firstPart, 0);
    for (int k = 0; k < n; ++k) {
        CKScorePart* part = PartOf(owner->VisibleTrack(k), v, false);
        if (part == nullptr) return 0;
        part->naturalWidth = natural;
        part->width = SaturatedInt(natural);
    }
    owner->VisibleTrack(0);
    return 1;
}

// The greatest common divisor of all durations in the measure, so that steps meet every line end:
// 480, 360 and 240 give 120. It starts from 0 because gcd(0, d) is d. Without any lines the answer
// is 1, since callers divide by it.
int CKMngPartLen::CommonStep(int v, int merged) const {
    int divisor = 0;
    const int n = VisibleTracks();
    for (int pass = 0; pass < (merged >= 0 ? 2 : 1); ++pass) {
        for (int k = 0; k < n; ++k) {
            const CKScoreTrack* track = owner->VisibleTrack(k);
            const CKScorePart* part = PartOf(track, pass == 0 ? v : merged, pass == 1);
            if (part == nullptr) continue;
            for (int voice = 0; voice < 2; ++voice) {
                int first = 0, end = 0;
                LineRange(track, part, voice, &first, &end);
                for (int i = first; i < end; ++i)
                    divisor = std::gcd(divisor, std::abs(track->noteLines[voice][i]->duration));
            }
        }
    }
    return divisor > 1 ? divisor : 1;
}

// Here repeatCount is used as an index into the track's full part list. The answer is null when
// the index is out of range, when it leads back to the same part, or when notes and lyrics are
// both the same and nothing differs to be merged.
const CKScorePart* CKMngPartLen::MergedPassOf(const CKBaseTrack* track, const CKScorePart* part) {
    if (track == nullptr || part == nullptr) return nullptr;
    if (part->GetRepeatCount() <= 0 || (part->sameNotes && part->sameLyrics) || part->repeatCount < 0) return nullptr;
    if (part->repeatCount >= static_cast<int>(track->parts.size())) return nullptr;
    const CKScorePart* merged = track->parts[part->repeatCount].get();
    return merged != part ? merged : nullptr;
}

// Cuts the measure at every line end and gives each piece its width, so that TickToX and XToTick
// can serve all voices from one list. It reads the spans, so it belongs after SynchroniseVoices.
// The list should come in empty: the start tick continues from its last entry, while the width sum
// begins at 0. Returns 0 when one plain voice makes segments needless.
int CKMngPartLen::BuildSegments(int v, SegmentList* segments) {
    const int n = VisibleTracks();
    CKScoreTrack* first = owner->VisibleTrack(0);
    const CKScorePart* firstPart = PartOf(first, v, false);
    if (firstPart == nullptr) return 0;
    const int partStart = firstPart->startTick;
    // Every pass scanned: the part of each track, then the merged passes shifted onto it.
    std::vector<SegmentPass>& passes = passes_;
    passes.clear();
    bool needed = n > 1;
    for (int k = 0; k < n; ++k) {
        const CKScoreTrack* track = owner->VisibleTrack(k);
        const CKScorePart* part = PartOf(track, v, false);
        if (part == nullptr) continue;
        passes.push_back({track, part, 0});
        needed = needed || part->voiceCount >= 2 || part->lineCount[1] > 0;
    }
    // The count is fixed before the loop because the loop appends to the same vector; a merged
    // pass is not searched for further ones.
    for (int k = 0, count = static_cast<int>(passes.size()); k < count; ++k) {
        const CKScorePart* merged = MergedPassOf(passes[k].track, passes[k].part);
        if (merged == nullptr) continue;
        // The shift carries ticks of the merged part into this measure: a part at 1920 with its
        // merged pass at 7680 gets -5760.
        passes.push_back({passes[k].track, merged, passes[k].part->startTick - merged->startTick});
        needed = true;
    }
    if (!needed) return 0;
    // The line ends inside the measure, each once and in order.
    std::vector<int>& ends = ends_;
    ends.clear();
    for (const SegmentPass& pass : passes) {
        for (int voice = 0; voice < 2; ++voice) {
            int lo = 0, hi = 0;
            LineRange(pass.track, pass.part, voice, &lo, &hi);
            for (int i = lo; i < hi; ++i) {
                const CKScoreNoteLine* line = pass.track->noteLines[voice][i].get();
                const int end = line->tick + pass.shift + line->duration - partStart;
                if (end > 0 && end <= firstPart->length) ends.push_back(end);
            }
        }
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    segments->reserve(segments->size() + ends.size());  // one segment at most per end
    double previousSum = 0;
    // For each end, the first voice that has a line finishing there supplies the width; the
    // remaining ones are skipped, as one segment per end is enough.
    for (int t : ends) {
        bool appended = false;
        for (size_t p = 0; p < passes.size() && !appended; ++p) {
            const SegmentPass& pass = passes[p];
            for (int voice = 0; voice < 2 && !appended; ++voice) {
                int lo = 0, hi = 0;
                LineRange(pass.track, pass.part, voice, &lo, &hi);
                // sum is the distance from the start of the measure to t along this voice.
                double sum = 0;
                bool endsHere = false;
                for (int i = lo; i < hi; ++i) {
                    const CKScoreNoteLine* line = pass.track->noteLines[voice][i].get();
                    const int tick = line->tick + pass.shift;
                    // A voice that enters late has no spans for the time before, so the segments
                    // already finished by its first tick fill in that distance.
                    if (i == lo && tick > partStart) {
                        for (const PositionSegment& segment : *segments)
                            if (segment.startTick + segment.length <= tick) sum += segment.width;
                    }
                    if (tick - partStart >= t) break;
                    sum += line->span;
                    if (tick + line->duration - partStart == t) endsHere = true;
                }
                if (!endsHere) continue;
                PositionSegment segment;
                // Each segment starts where the last one stopped, so the list covers the measure
                // without gaps.
                segment.startTick = segments->empty() ? partStart
                                                      : segments->back().startTick + segments->back().length;
                segment.length = partStart + t - segment.startTick;
                // The sums run from the start of the measure, so a width is the difference of two:
                // ends at 240 and 480 with sums 100 and 200 give 100 each. Fractions are cut off.
                segment.width = static_cast<int>(sum - previousSum);
                previousSum = sum;
                segments->push_back(segment);
                appended = true;
            }
        }
    }
    return segments->empty() ? 0 : 1;
}

// The lists keep their room for the next arrangement.
void CKMngPartLen::ClearSegments() {
    for (SegmentList& list : segmentLists) list.clear();
}

// An empty list answers null just like a bad index, so callers need one check for "no segments".
const SegmentList* CKMngPartLen::GetSegments(int v) const {
    if (v < 0 || v >= static_cast<int>(segmentLists.size()) || segmentLists[v].empty()) return nullptr;
    return &segmentLists[v];
}

// A single plain voice on its own in the system reads its line spans directly; everything else
// with segments goes through them.
bool CKMngPartLen::UsesSegmentsForTick(const CKScorePart* part, const CKBaseTrack*) const {
    const SegmentList* segments = GetSegments(part->visibleIndex);
    if (segments == nullptr) return false;
    return !(Layout().tracksPerSystem < 2 && part->voiceCount <= 1 && part->sameNotes);
}

// Answers the offset from the start of the measure in span units, before any scaling to the drawn
// width. Whole segments or lines before the tick are added up and the one holding it is divided
// evenly: 60 ticks into a segment of 240 ticks and width 100 gives 25. A tick past the end gives
// the full sum.
float CKMngPartLen::TickToX(const CKScorePart* part, int tick, const CKBaseTrack* track) const {
    if (part == nullptr) return 0;
    if (spacingMode != SpacingCompressed) return static_cast<float>(tick - part->startTick);
    float x = 0;
    if (UsesSegmentsForTick(part, track)) {
        for (const PositionSegment& segment : *GetSegments(part->visibleIndex)) {
            if (tick >= segment.startTick + segment.length) {
                x += segment.width;
                continue;
            }
            if (segment.length > 0 && tick > segment.startTick)
                x += static_cast<float>(tick - segment.startTick) * segment.width / segment.length;
            break;
        }
        return x;
    }
    if (track == nullptr) return 0;
    int first = 0, end = 0;
    // Without segments the first voice stands for the measure.
    LineRange(track, part, 0, &first, &end);
    for (int i = first; i < end; ++i) {
        const CKScoreNoteLine* line = track->noteLines[0][i].get();
        // Stops before the division below could meet a zero duration.
        if (line->duration == 0) break;
        if (tick >= line->tick + line->duration) {
            x += line->span;
            continue;
        }
        if (tick > line->tick) x += static_cast<float>(tick - line->tick) * line->span / line->duration;
        break;
    }
    return x;
}

float CKMngPartLen::LastPositionX(const CKScorePart* part, const CKBaseTrack* track) const {
    if (part == nullptr || track == nullptr) return 0;
    int first = 0, end = 0;
    if (spacingMode == SpacingEqual) {
        float x = 0;
        for (int voice = 0; voice < 2; ++voice) {
            LineRange(track, part, voice, &first, &end);
            if (end > first) {
                const float offset = static_cast<float>(track->noteLines[voice][end - 1]->tick - part->startTick);
                // The later of the two voices' last lines counts; the first voice sets the value
                // even when its offset is below 0.
                if (voice == 0 || offset >= x) x = offset;
            }
        }
        return x;
    }
    const SegmentList* segments = GetSegments(part->visibleIndex);
    if (segments == nullptr || segments->empty()) {
        LineRange(track, part, 0, &first, &end);
        float x = 0;
        // The last line's own span is left out, so the sum ends at its head.
        for (int i = first; i + 1 < end; ++i) x += track->noteLines[0][i]->span;
        return x;
    }
    if (spacingMode == SpacingLinear)
        return static_cast<float>(segments->back().startTick + segments->back().length - part->startTick);
    float x = 0;
    for (size_t k = 0; k + 1 < segments->size(); ++k) x += (*segments)[k].width;
    return x;
}

// Turns a drawn x into ticks from the start of the measure, the reverse of TickToX. The distance
// behind the lead-in is first scaled back from the content width to span units.
int CKMngPartLen::XToTick(int x, const CKScorePart* part, const CKBaseTrack* track) const {
    if (part == nullptr) return 0;
    const int content = part->GetContentWidth();
    const double v = content > 0 ? static_cast<double>(x - part->x - part->leadIn) * part->naturalWidth / content : 0;
    if (spacingMode != SpacingCompressed) return std::clamp(static_cast<int>(v), 0, std::max(part->length, 0));
    double sum = 0;
    int passed = 0;
    // Takes one piece of the measure. -1 means the target lies further on; otherwise the answer is
    // the ticks passed plus the share inside this piece: width 100, length 240 and target 25 give
    // (100 - 75) * 240 / 100 = 60.
    auto step = [&](double width, int length) {
        sum += width;
        if (sum < v) {
            passed += length;
            return -1;
        }
        if (width <= 0) return passed;
        return passed + static_cast<int>((width - (sum - v)) * length / width);
    };
    if (UsesSegmentsForTick(part, track)) {
        for (const PositionSegment& segment : *GetSegments(part->visibleIndex)) {
            const int result = step(segment.width, segment.length);
            if (result >= 0) return result;
        }
        // The target lies beyond the last piece, so the ticks of all pieces are the answer.
        return passed;
    }
    if (track == nullptr) return 0;
    int first = 0, end = 0;
    LineRange(track, part, 0, &first, &end);
    for (int i = first; i < end; ++i) {
        const CKScoreNoteLine* line = track->noteLines[0][i].get();
        const int result = step(line->span, line->duration);
        if (result >= 0) return result;
    }
    return passed;
}

// Alignment 1 centres the text on the head, 2 makes their right edges meet, and any other value
// starts both at x. For a head of 10 at x 20 and a text of 40, the text starts at 5, -10 or 20.
int CKMngPartLen::TextXFromHeadX(int x, int align, int textWidth, int headWidth) const {
    if (spacingMode == SpacingEqual) return x;
    if (align == 1) return x + (headWidth - textWidth) / 2;
    if (align == 2) return x - textWidth + headWidth;
    return x;
}

// The exact reverse of TextXFromHeadX. Both use the same halved integer difference, so an odd one
// rounds alike and a round trip gives back the same x; changing one requires changing the other.
int CKMngPartLen::HeadXFromTextX(int x, int align, int textWidth, int headWidth) const {
    if (spacingMode == SpacingEqual) return x;
    if (align == 1) return x - (headWidth - textWidth) / 2;
    if (align == 2) return x - headWidth + textWidth;
    return x;
}
