// Whether two measures are the same music, lyrics and chords, for drawing one as a repeat of
// the other; the merge reset and the count of played passes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "score/base_track.h"
#include "score/chord_text.h"

namespace {

// A joined lyric row holds at most this many bytes, terminator included.
constexpr size_t kLyricRowBytes = 2048;

// Bits of a note line's flags. Each trio marks membership in a group, its opening line and its
// closing line; showRuns in AdjustNoteLinesForPrint takes one trio at a time.
constexpr uint32_t kBeamed = 0x10000;
constexpr uint32_t kBeamFirst = 0x20000;
constexpr uint32_t kBeamLast = 0x80000;
constexpr uint32_t kTupletMember = 0x100000;
constexpr uint32_t kTupletFirst = 0x200000;
constexpr uint32_t kTupletLast = 0x800000;

// Lines [first, end) of one voice of a part, clamped to the voice list.
struct LineRange {
    int first = 0;
    int end = 0;
};

// With 10 lines in the voice, firstLine 8 and lineCount 5 give [8, 10); a negative lineCount gives
// an empty range. Callers index noteLines straight from the result, so the clamping must stay. The
// part must not be null.
LineRange LinesOf(const CKBaseTrack& track, const CKScorePart* part, int voice) {
    const int count = static_cast<int>(track.noteLines[voice].size());
    LineRange range;
    range.first = std::clamp(part->firstLine[voice], 0, count);
    range.end = std::clamp(part->firstLine[voice] + std::max(part->lineCount[voice], 0), range.first, count);
    return range;
}

// Appends piece while the row has room; a piece that does not fit is cut at a character
// boundary and the row is full from then on.
bool AppendBounded(std::string& row, const char* piece) {
    // The row never grows past kLyricRowBytes - 1, so this unsigned subtraction cannot wrap.
    const size_t room = kLyricRowBytes - 1 - row.size();
    const size_t length = std::strlen(piece);
    if (length <= room) {
        row.append(piece, length);
        return true;
    }
    // piece[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
    // back, so with room 2 and a one-byte letter followed by a three-byte one, only the first
    // letter is kept.
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) --cut;
    row.append(piece, cut);
    return false;
}

// First letter of each chord's shown root, a letter equal to the one before dropped.
struct ChordLetters {
    bool valid = true;
    std::string letters;

    void Add(char letter) {
        // Only neighbours collapse: C, C, G, C gives "CGC".
        if (letters.empty() || letters.back() != letter) letters.push_back(letter);
    }
};

const CodeEntry* ChordAt(const ScoreData* song, int index) {
    if (song == nullptr || !song->chords || index < 0) return nullptr;
    return song->chords->GetAt(index);
}

// The part and chord index of the chord sounding at a part's start: the last chord of the
// nearest earlier part with chords that prints something; {nullptr, -1} when none.
std::pair<const CKScorePart*, int> ChordInForceAt(const CKBaseTrack& track, const CKScorePart* part) {
    const auto& parts = track.parts;
    const int count = static_cast<int>(parts.size());
    int at = part->index;
    // The stored index is only a hint, checked against the pointer, with a search from the front
    // when it is stale. A part that is not in the list leaves at equal to count, and the scan
    // below then starts from the last part.
    if (at < 0 || at >= count || parts[at].get() != part) {
        at = 0;
        while (at < count && parts[at].get() != part) ++at;
    }
    for (int p = std::min(at, count) - 1; p >= 0; --p) {
        const CKScorePart* earlier = parts[p].get();
        if (earlier->chordCount <= 0) continue;
        // Only a part's last chord is tried. If it prints nothing, the scan moves to an earlier
        // part, not to an earlier chord of the same one.
        const int last = earlier->firstChord + earlier->chordCount - 1;
        if (!PrintedChordText(track, earlier, last).empty()) return {earlier, last};
    }
    return {nullptr, -1};
}

}  // namespace

void CKBaseTrack::ResetPartMerge(CKScorePart* part) {
    if (part == nullptr) return;
    // Assigned whole, not or-ed in, so flags set by an earlier merge do not survive the reset.
    part->barFlags = 1;
    part->repeatCount = -1;
    part->merged = 1;
    part->sameNotes = 1;
    part->sameLyrics = 1;
    part->mergeEnd = 0;
    for (int v = 0; v < 2; ++v) {
        const LineRange range = LinesOf(*this, part, v);
        for (int i = range.first; i < range.end; ++i) {
            CKScoreNoteLine* line = noteLines[v][i].get();
            line->visible = 1;
            line->stemDir2 = line->stemDir;
            line->mergeMark = 0;
        }
    }
}

// Compares keys position by position, so 60, 64 against 64, 60 counts as different. Durations are
// not looked at, and two lines without notes count as the same.
int CKBaseTrack::SameNoteKeys(const CKScoreNoteLine* a, const CKScoreNoteLine* b) const {
    if (a == nullptr || b == nullptr || a->GetNoteCount() != b->GetNoteCount()) return 0;
    for (int e = 0; e < a->GetNoteCount(); ++e) {
        const CKScoreNote* noteA = GetNote(a->GetNoteIndex(e));
        const CKScoreNote* noteB = GetNote(b->GetNoteIndex(e));
        if (noteA == nullptr || noteB == nullptr || noteA->key != noteB->key) return 0;
    }
    return 1;
}

// Exact mode wants line for line the same shape and keys in both voices. Otherwise a measure may
// differ a little, as long as enough of its sounding lines have a partner at the same place.
// Either way the chords decide last.
int CKBaseTrack::CanJoinParts(const CKScorePart* a, const CKScorePart* b, bool exact) const {
    if (a == nullptr || b == nullptr) return 0;
    if (a->length != b->length || a->keySig != b->keySig || a->noAccidentals != b->noAccidentals ||
        a->HasOptionBit3() != b->HasOptionBit3())
        return 0;
    for (int v = 0; v < 2; ++v) {
        const LineRange linesA = LinesOf(*this, a, v);
        const LineRange linesB = LinesOf(*this, b, v);
        const int countA = linesA.end - linesA.first;
        const int countB = linesB.end - linesB.first;
        // Also bounds the loose comparison below, which walks only the shorter voice and so never
        // counts the extra lines of the longer one.
        if (std::abs(countA - countB) > 2) return 0;
        const auto& lines = noteLines[v];
        if (exact) {
            if (countA != countB) return 0;
            for (int k = 0; k < countA; ++k) {
                const CKScoreNoteLine* lineA = lines[linesA.first + k].get();
                const CKScoreNoteLine* lineB = lines[linesB.first + k].get();
                if (!lineA->SameShape(lineB) || !SameNoteKeys(lineA, lineB)) return 0;
            }
            continue;
        }
        const bool aFewer = countA <= countB;
        const CKScorePart* fewPart = aFewer ? a : b;
        const CKScorePart* otherPart = aFewer ? b : a;
        const LineRange few = aFewer ? linesA : linesB;
        const LineRange other = aFewer ? linesB : linesA;
        int counted = 0;
        int unmatched = 0;
        for (int i = few.first; i < few.end; ++i) {
            const CKScoreNoteLine* line = lines[i].get();
            if (line->IsRest()) continue;
            ++counted;
            // Ticks run through the whole song, so places in two measures compare only as
            // distances from each measure's own start.
            const int offset = line->tick - fewPart->startTick;
            bool partnered = false;
            for (int j = other.first; j < other.end && !partnered; ++j) {
                const CKScoreNoteLine* candidate = lines[j].get();
                partnered = !candidate->IsRest() && candidate->tick - otherPart->startTick == offset &&
                            SameNoteKeys(line, candidate);
            }
            if (!partnered) ++unmatched;
        }
        if (unmatched > counted / 2) return 0;
    }
    return SameChords(a, b);
}

int CKBaseTrack::CompareLyricRows(const CKScorePart* a, const CKScorePart* b) const {
    if (a == nullptr || b == nullptr) return 0;
    auto row = [this](const CKScorePart* part, int v) {
        std::string text;
        char lyric[kLyricTextBytes];
        const LineRange range = LinesOf(*this, part, v);
        for (int i = range.first; i < range.end; ++i) {
            const CKScoreNoteLine* line = noteLines[v][i].get();
            GetNoteLineLyricText(line, lyric);
            // A full row ends the reading, so lyrics beyond the limit take no part in the
            // comparison.
            if (!AppendBounded(text, lyric)) break;
            // The hyphen makes a syllable carried on over further lines differ from one that is
            // not. The measure's last line gets none, so a melisma running over the bar line does
            // not change the row.
            if (line->inMelisma != 0 && i + 1 < range.end && !AppendBounded(text, "-")) break;
        }
        return text;
    };
    for (int v = 0; v < 2; ++v)
        if (row(a, v) != row(b, v)) return 0;
    return 1;
}

// Only the first letters of the printed chords are compared, so A7 and Am count as the same, and a
// letter repeated in succession counts once.
int CKBaseTrack::SameChords(const CKScorePart* a, const CKScorePart* b) const {
    // Chords show over the top shown track only.
    if (ShownSlot() != 0) return 1;
    if (a == nullptr || b == nullptr) return 0;
    // A difference of one is let through because one measure may print a chord that the other
    // carries over from before its bar line.
    if (std::abs(a->chordCount - b->chordCount) >= 2) return 0;
    const ScoreData* song = GetScoreData();
    auto lettersOf = [&](const CKScorePart* part, bool fewer) {
        ChordLetters out;
        const CodeEntry* first = part->chordCount > 0 ? ChordAt(song, part->firstChord) : nullptr;
        // The measure with fewer chords starts with the chord still sounding, unless it has its
        // own at its first tick. If one measure has C then G, and the other only a later G after
        // an earlier C, both give "CG". With equal counts neither side is filled in.
        if (fewer && (first == nullptr || first->startTick != part->startTick)) {
            const auto [earlier, inForce] = ChordInForceAt(*this, part);
            // The text has a first character here, since ChordInForceAt passes over chords that
            // print nothing.
            if (earlier != nullptr) out.Add(PrintedChordText(*this, earlier, inForce)[0]);
        }
        for (int c = 0; c < part->chordCount; ++c) {
            const std::string printed = PrintedChordText(*this, part, part->firstChord + c);
            if (printed.empty()) {
                // One chord without printed text makes the measures differ, even when both hold
                // the same one.
                out.valid = false;
                break;
            }
            out.Add(printed[0]);
        }
        return out;
    };
    const ChordLetters lettersA = lettersOf(a, a->chordCount < b->chordCount);
    const ChordLetters lettersB = lettersOf(b, b->chordCount < a->chordCount);
    if (!lettersA.valid || !lettersB.valid) return 0;
    return lettersA.letters == lettersB.letters ? 1 : 0;
}

// Looks for a sounding line in either voice of b, as far from b's start as the given line is from
// a's. No lyric text is read.
int CKBaseTrack::HasLyricRowInPart(const CKScorePart* a, const CKScorePart* b,
                                   const CKScoreNoteLine* line) const {
    if (a == nullptr || b == nullptr || line == nullptr) return 0;
    const int offset = line->tick - a->startTick;
    for (int v = 0; v < 2; ++v) {
        const LineRange range = LinesOf(*this, b, v);
        for (int i = range.first; i < range.end; ++i) {
            const CKScoreNoteLine* other = noteLines[v][i].get();
            if (!other->IsRest() && other->tick - b->startTick == offset) return 1;
        }
    }
    return 0;
}

// Hides the lines of b that repeat a; a itself is not changed. Lines are hidden first and whole
// groups shown again after, so the order of the two passes matters. A line that neither pass
// touches keeps the visibility it had on entry.
void CKBaseTrack::AdjustNoteLinesForPrint(const CKScorePart* a, const CKScorePart* b) {
    if (!IsPrintLayout() || a == nullptr || b == nullptr) return;
    for (int v = 0; v < 2; ++v) {
        const LineRange linesB = LinesOf(*this, b, v);
        const LineRange linesA = LinesOf(*this, a, v);
        auto& lines = noteLines[v];
        // ResetPartMerge sets sameNotes to 1, so unless it is cleared before this call the whole
        // of b is hidden, and the group pass is skipped too.
        if (a->sameNotes != 0) {
            for (int i = linesB.first; i < linesB.end; ++i) lines[i]->visible = 0;
            continue;
        }
        for (int i = linesB.first; i < linesB.end; ++i) {
            CKScoreNoteLine* line = lines[i].get();
            const int offset = line->tick - b->startTick;
            for (int j = linesA.first; j < linesA.end; ++j) {
                const CKScoreNoteLine* partner = lines[j].get();
                if (partner->tick - a->startTick != offset) continue;
                const bool bothRests = line->IsRest() && partner->IsRest();
                const bool sameNotes = line->SameShape(partner) && SameNoteKeys(line, partner) != 0;
                // Equal length is enough to hide a sounding line, whatever its keys: a quarter on
                // C hides against a quarter on G at the same place.
                const bool sameLength = !line->IsRest() && !partner->IsRest() && line->duration == partner->duration;
                if (bothRests || sameNotes || sameLength) {
                    line->visible = 0;
                    break;
                }
            }
            // A rest outside a beam is hidden even without a partner in a. A beamed one is left to
            // the group pass, as it belongs to the drawn group.
            if (line->IsRest() && (line->flags & kBeamed) == 0) line->visible = 0;
        }
        // A beam group or tuplet run is shown whole once any of its lines is shown.
        auto showRuns = [&](uint32_t member, uint32_t first, uint32_t last) {
            int runStart = -1;
            bool anyVisible = false;
            for (int i = linesB.first; i < linesB.end; ++i) {
                const CKScoreNoteLine* line = lines[i].get();
                if ((line->flags & member) == 0) {
                    runStart = -1;
                    continue;
                }
                // A member line with no run open also starts one, so a group whose opening line
                // lies outside this measure is still handled.
                if (runStart < 0 || (line->flags & first) != 0) {
                    runStart = i;
                    anyVisible = false;
                }
                anyVisible = anyVisible || line->visible != 0;
                // The test for the last line comes before lines[i + 1] is read, which keeps the
                // look ahead inside the range. For a run with visibility 0, 0, 1, 0, all four
                // lines become 1.
                const bool runEnds = (line->flags & last) != 0 || i + 1 == linesB.end ||
                                     (lines[i + 1]->flags & member) == 0 || (lines[i + 1]->flags & first) != 0;
                if (runEnds) {
                    if (anyVisible)
                        for (int k = runStart; k <= i; ++k) lines[k]->visible = 1;
                    runStart = -1;
                }
            }
        };
        // Beams go first, so a tuplet that shares a line with a beam group just shown is then
        // shown whole as well.
        showRuns(kBeamed, kBeamFirst, kBeamLast);
        showRuns(kTupletMember, kTupletFirst, kTupletLast);
    }
}

// Adds up the passes of the visible parts before i: three parts whose middle one has an explicit
// count of 3 give 1 + 3 + 1 = 5.
int CKBaseTrack::CountFirstEndingParts(int i) const {
    const int end = std::clamp(i, 0, VisiblePartCount());
    int passes = 0;
    for (int v = 0; v < end; ++v) {
        const CKScorePart* part = GetVisiblePart(v);
        if (part == nullptr) continue;
        // A negative count, such as the -1 left by ResetPartMerge, adds nothing instead of
        // lowering the sum.
        if ((part->barFlags & CKScorePart::kExplicitRepeatCount) != 0) passes += std::max(part->repeatCount, 0);
        else passes += 1;
    }
    return passes;
}
