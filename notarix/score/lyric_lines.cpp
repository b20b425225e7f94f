// Score stage: places lyric syllables and lyric lines on the note lines.
#include <vector>

#include "score/staff_model.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/base_track.h"

namespace {

// Text layer of the syllables as the song file gives them.
constexpr int kLyricLayer = 1;

constexpr uint16_t kWordStart = 0x1;
constexpr uint16_t kImported = 0x2;
constexpr uint16_t kBlankEdge = 0x4;
constexpr uint16_t kLineEndFlag = 0x20;
constexpr uint16_t kFileLineStart = 0x40;
constexpr uint16_t kSectionEnd = 0x80;
// 0x51 is 0x40 + 0x10 + 0x1, so it contains kFileLineStart and kWordStart. A syllable that opens a
// line therefore carries the line-start bit after PlaceLyricLines even when the song gave none.
constexpr uint16_t kDisplayLineStart = 0x51;
// 0xa4 is kSectionEnd + kLineEndFlag + kBlankEdge. Either of the last two keeps PlaceLyrics from
// marking the syllable with kContinuesWord.
constexpr uint16_t kDisplayLineEnd = 0xa4;
constexpr uint16_t kMelismaStart = 0x100;
constexpr uint16_t kContinuesWord = 0x200;
constexpr int kMeasuresBetweenLines = 2;

// The host's locale must not decide what counts as a letter.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The line is an index into noteLines[0], so a reference holds only while that list keeps its
// order and size.
struct SyllableRef {
    int line;
    LyricText* text;
};

// Appends the text records of the syllables a line carries, for the track's verse.
void AddLineSyllables(const CKBaseTrack& track, const CKScoreNoteLine& line, std::vector<LyricText*>& out) {
    const ScoreData* song = track.GetScoreData();
    if (song == nullptr || !song->lyrics || line.hasLyric == 0) return;
    const CKMngLyric& lyrics = *song->lyrics;
    auto add = [&](int index) {
        const LyricSyllable* syllable = lyrics.GetSyllable(track.lyricVerse, index);
        if (syllable == nullptr) return;
        if (LyricText* text = lyrics.FindText(syllable, track.lyricVerse, kLyricLayer)) out.push_back(text);
    };
    // A hymn voice has one syllable per line, stored on the line itself. On other tracks each note
    // of the chord may link its own, so one line can yield several records.
    if (track.IsHymnVoice()) {
        add(line.lyric);
        return;
    }
    for (int e = 0; e < line.GetNoteCount(); ++e) {
        const CKScoreNote* note = track.GetNote(line.GetNoteIndex(e));
        if (note != nullptr && note->lyricLink != 0) add(note->lyricIndex);
    }
}

}  // namespace

// Walks voice 0 and decides for each sung line whether its syllable is held over the following
// lines (a melisma) or ends there. It has to run before PlaceLyricLines, which sets kBlankEdge and
// kLineEndFlag, the two flags the word test here reads.
int CKBaseTrack::PlaceLyrics() {
    if (IsTabTrack()) return 0;
    int first = 0;
    int end = 0;
    VisibleLineRange(0, &first, &end);
    auto& lines = noteLines[0];
    const bool hymnLayout = staff != nullptr && staff->IsHymnLayout();
    auto partOf = [this](const CKScoreNoteLine* line) { return PartIndexOfTick(line->tick); };
    std::vector<LyricText*> syllables;
    for (int i = first; i < end; ++i) {
        CKScoreNoteLine* line = lines[i].get();
        if (line->hasLyric == 0) continue;
        syllables.clear();
        AddLineSyllables(*this, *line, syllables);
        if (syllables.empty()) continue;
        const int measure = partOf(line);
        // e is the exclusive end of the run. It stays at i when the search meets no stop, which
        // leads to the single-line branch below.
        int e = i;
        for (int j = i + 1; j < end; ++j) {
            const CKScoreNoteLine* next = lines[j].get();
            // The end of a tie still belongs to the syllable, hence j + 1; a rest or a newly sung
            // line does not, hence j.
            if (next->flags & CKScoreNoteLine::kTieEnd) {
                e = j + 1;
                break;
            }
            if (next->hasLyric != 0 || next->IsRest()) {
                e = j;
                break;
            }
            // An untied line also ends the run when the line after it lies outside the syllable's
            // own measure, so only ties carry a melisma over a bar line.
            if (!(next->flags & (CKScoreNoteLine::kTieStart | CKScoreNoteLine::kTieMiddle)) && j + 1 < end &&
                partOf(lines[j + 1].get()) != measure) {
                e = j + 1;
                break;
            }
        }
        if (e - i - 1 < 1) {
            char text[kLyricTextBytes];
            const int length = GetNoteLineLyricText(line, text);
            if (length <= 0 || !IsAsciiLetter(text[length - 1])) continue;
            for (LyricText* syllable : syllables) {
                const uint16_t f = syllable->flags;
                if ((f & (kWordStart | kImported)) && !(f & (kBlankEdge | kLineEndFlag))) syllable->flags |= kContinuesWord;
            }
            continue;
        }
        for (LyricText* syllable : syllables) syllable->flags |= kMelismaStart;
        const int lastLine = e - 1;
        for (int k = i; k <= lastLine; ++k) {
            lines[k]->melismaFirst = i;
            lines[k]->melismaLast = lastLine;
            if (hymnLayout) continue;
            lines[k]->inMelisma = 1;
            if (CKScorePart* part = GetPart(partOf(lines[k].get()))) part->hasLyric = 1;
        }
        if (!hymnLayout) {
            const int lastMeasure = partOf(lines[lastLine].get());
            // Measures strictly inside the run get 0 and only the last one gets the closing line.
            // For a run from measure 3 to 6, measures 4 and 5 are passed through and 6 holds
            // lastLine.
            for (int m = measure + 1; m < lastMeasure; ++m) {
                if (CKScorePart* part = GetPart(m)) {
                    part->melismaEnd = 0;
                    part->hasLyric = 1;
                }
            }
            if (CKScorePart* part = GetPart(lastMeasure)) {
                part->melismaEnd = lastLine;
                part->hasLyric = 1;
            }
        }
        // The loop's own increment then resumes at the first line after the run.
        i = lastLine;
    }
    return 0;
}

int CKBaseTrack::PlaceLyricLines() {
    int first = 0;
    int end = 0;
    VisibleLineRange(0, &first, &end);
    std::vector<SyllableRef> syllables;
    std::vector<LyricText*> lineSyllables;
    for (int i = first; i < end; ++i) {
        lineSyllables.clear();
        AddLineSyllables(*this, *noteLines[0][i], lineSyllables);
        for (LyricText* text : lineSyllables) syllables.push_back({i, text});
    }
    if (syllables.empty()) return 0;

    bool fileBreaks = false;
    // One line start given by the file anywhere in the visible range turns off the gap rule for
    // the whole range.
    for (const SyllableRef& s : syllables) fileBreaks = fileBreaks || (s.text->flags & kFileLineStart);

    int prevMeasure = 0;
    LyricText* prev = nullptr;
    for (const SyllableRef& s : syllables) {
        const int measure = PartIndexOfTick(noteLines[0][s.line]->tick);
        uint16_t f = s.text->flags;
        const bool givenBreak = (f & kFileLineStart) != 0;
        f &= ~kSectionEnd;
        if (!fileBreaks) f &= ~kFileLineStart;
        if (prev == nullptr) {
            f = (f & ~(kSectionEnd | kImported)) | kDisplayLineStart;
        } else if (fileBreaks ? givenBreak : measure - prevMeasure > kMeasuresBetweenLines) {
            // The previous syllable can be closed only now, when its successor is known to open a
            // line. By the gap rule, syllables in measures 4 and 6 share a line, while 4 and 7 are
            // split.
            prev->flags = (prev->flags & ~kImported) | kDisplayLineEnd;
            f = (f & ~kImported) | kDisplayLineStart;
        }
        s.text->flags = f;
        prev = s.text;
        prevMeasure = measure;
    }
    // No successor closes the last syllable, so it is done here; the early return on an empty list
    // keeps prev non-null. A lone syllable ends up with both the start and the end bits.
    prev->flags = (prev->flags & ~kImported) | kDisplayLineEnd;
    return 0;
}
