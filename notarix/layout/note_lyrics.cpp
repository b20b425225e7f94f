// Lyric syllables under the notes, their extender lines, and the text marks of rhythm lines.
#include <algorithm>
#include <string>

#include "layout/midi_staff.h"
#include "layout/mng_part_len.h"
#include "layout/note_drawing_common.h"
#include "layout/note_item_list.h"
#include "layout/track_draw_state.h"
#include "layout/track_drawing.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/score_note.h"
#include "score/score_note_line.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Layer of the lyric as the song file gives it.
constexpr int kLyricLayer = 1;
// Set on a syllable's record when its word goes on in a further syllable; it only adds the hyphen
// in SyllableToWrite.
constexpr uint16_t kLyricContinuesWord = 0x200;
// Shared by both extender writers, so a measure's own line and the pieces from DrawLyricExtender
// carry the same value in the list.
constexpr int kExtenderValue = 6;
constexpr uint32_t kSectionColour = 0x0000FF;
constexpr int kFontSlotText = 4;
constexpr uint32_t kRhythmTrackFlags = CKBaseTrack::kFixedBass | CKBaseTrack::kFixedTreble;

uint32_t PrintLyricColour(const StaffLayout& layout) { return static_cast<uint32_t>(layout.printFont2.attributes[2]); }


// The syllable text as it is written: "-" appended to a word that goes on, "." and "," dropped.
std::string SyllableToWrite(const ScoreData* song, int groupId, int reference) {
    // Every missing step, from the song down to the record, gives an empty string, which
    // DrawNoteLyric takes as nothing to draw.
    if (song == nullptr || !song->lyrics) return {};
    const LyricSyllable* syllable = song->lyrics->GetSyllable(groupId, reference);
    if (syllable == nullptr) return {};
    const LyricText* record = song->lyrics->FindText(syllable, groupId, kLyricLayer);
    if (record == nullptr) return {};
    char buffer[CKMngLyric::kTextBuffer];
    // Terminated beforehand, so a chain that writes nothing still reads as an empty string.
    buffer[0] = '\0';
    song->lyrics->GetChainText(syllable, groupId, kLyricLayer, buffer);
    std::string text = buffer;
    if (record->flags & kLyricContinuesWord) text += '-';
    // Runs after the hyphen is appended, so "glo," in a continuing word becomes "glo,-" and then
    // "glo-". Working on bytes is sound in UTF-8, where '.' and ',' cannot occur inside a longer
    // sequence. A syllable of nothing but these signs ends up empty and is not drawn.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '.' || c == ','; }), text.end());
    return text;
}

}  // namespace

// Finds the note line that holds the note, takes its syllable, centres it under the head and
// stores the extent it covers. In print it also draws the extender of a melisma that starts here.
// The drawn measure gives the positions, while the source measure gives the lines; they differ
// only in a repeat pass (row above 0).
void CKScoreTrack::DrawNoteLyric(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                 const CKScoreNote* note, int voice, int row) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || note == nullptr || staff == nullptr) return;
    if (voice < 0 || voice > 1) return;
    const bool print = layout->IsPrint();
    // On screen a repeat pass would write its syllables over those of the measure itself.
    if (!print && row > 0) return;
    if (print && (layout->printStyle[PrintStyle::PrintLyrics] == 0 || IsTabTrack())) return;

    // The lines drawn here come from the measure itself, or in a repeat pass from its source.
    const CKScorePart* source = drawn;
    // The repeat count serves as the index of the source measure and is clamped, so a count
    // outside the list picks the first or last measure instead of reading past it.
    if (row > 0 && !parts.empty())
        source = parts[std::clamp(drawn->repeatCount, 0, static_cast<int>(parts.size()) - 1)].get();
    if (source == nullptr) return;
    const auto& lines = noteLines[voice];
    const int count = static_cast<int>(lines.size());
    // The measure's range is cut to the lines that exist, so a negative first line or a count
    // running past the end cannot index outside the voice.
    const int from = std::max(source->firstLine[voice], 0);
    const int to = std::min(source->firstLine[voice] + source->lineCount[voice], count);
    int lineIndex = -1;
    int noteIndex = -1;
    for (int i = from; i < to && lineIndex < 0; ++i) {
        const CKScoreNoteLine* candidate = lines[i].get();
        for (int e = 0; candidate != nullptr && e < candidate->GetNoteCount(); ++e) {
            // Notes are matched by address, so the caller must pass a note owned by this track,
            // not a copy.
            if (GetNote(candidate->GetNoteIndex(e)) != note) continue;
            lineIndex = i;
            noteIndex = candidate->GetNoteIndex(e);
            break;
        }
    }
    if (lineIndex < 0) return;
    const CKScoreNoteLine* line = lines[lineIndex].get();
    int reference;
    // A hymn voice has one syllable for the whole line, whichever of its notes is drawn; other
    // tracks link syllables to single notes, and a link of 0 means none.
    if (IsHymnVoice()) {
        reference = line->lyric;
    } else {
        if (note->lyricLink == 0) return;
        reference = note->lyricIndex;
    }
    const std::string text = SyllableToWrite(GetScoreData(), lyricVerse, reference);
    if (text.empty()) return;

    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // Moves source ticks into the drawn measure: with the source at 960 and the drawn measure at
    // 3840, the shift is 2880 and a line at 1200 is placed at 4080. It is 0 outside a repeat pass.
    const int shift = drawn->startTick - source->startTick;
    const int headWidth = GetNoteLineHeadWidth(nullptr, line, nullptr);
    DrawStateGuard guard(list);
    const uint32_t colour = IsSectionNoteLine(noteIndex) ? kSectionColour
                            : print                      ? PrintLyricColour(*layout)
                                                         : layout->nameColour;
    list->curColour = colour;
    list->font = &layout->fonts[kFontSlotLyric];
    list->curValue = 1;
    list->curLineTag = 2;
    const std::u16string wide = Utf8ToUtf16String(text.c_str());
    const TextExtentSize size = list->TextExtent(wide.c_str());

    // Left edge of a text so wide under a given line. Without spacing data it is centred on the
    // head: head at 100, head width 12 and text width 30 give 100 - 9 = 91, so both centres fall
    // on 106.
    const auto textX = [&](const CKScoreNoteLine* at, int width) {
        const int headX = GetTickX(drawn, shift + at->tick);
        if (staff->Spacing()) return staff->Spacing()->TextXFromHeadX(headX, at->textAlign, width, headWidth);
        return headX + (headWidth - width) / 2;
    };
    int x = textX(line, size.width);
    // A repeat pass's lines are hidden because the measure's own lines stand for them: each
    // syllable stays under its own note.
    if (row == 0 && line->visible == 0 && lineIndex + 1 < to && lines[lineIndex + 1]->hasLyric != 0)
        x = textX(lines[lineIndex + 1].get(), size.width);

    int y;
    const int band = GetLyricBandHeight(drawn);
    if (!print) {
        // On screen the band lies directly below the staff area; in print it is measured up from
        // the bottom of the track, and further passes stack downwards by one row and gap.
        const int bandTop = drawn->yShift + GetStaffAreaHeight(drawn);
        y = notedrawing::ScreenLyricTop(bandTop, band, size.height, staff->fontIncrease[1] != 0);
    } else {
        const int bandTop = drawn->yShift + GetHeight() - band;
        y = bandTop + (layout->chordRowGap + layout->lyricRowHeight) * row +
            (layout->lyricRowHeight - size.height) / 2;
    }
    list->AddText(x - ox, y - oy, wide.c_str(), 1.0, note->time);
    // Kept in page coordinates, without the view origin, and keyed by the line's serial.
    DrawStateOf(*this)->syllables[line->serial] = {x, x + size.width};  // the staff is there

    if (print || line->inMelisma == 0) return;
    const int ls = GetLineSpace();
    const int start = x + ls / 2 + size.width;
    int end;
    const int last = line->melismaLast;
    if (last > lineIndex && last < to) {
        end = GetTickX(drawn, shift + lines[last]->tick) + headWidth;
        if (last + 1 < to && lines[last + 1]->hasLyric != 0)
            end = std::min(end, GetTickX(drawn, shift + lines[last + 1]->tick));
    } else if (last > lineIndex) {
        end = drawn->x + drawn->width;
    } else {
        return;
    }
    // A wide syllable can reach past the end; the line then shrinks to zero length rather than
    // running backwards.
    end = std::max(end, start);
    const NoteItemPen pen{0, std::max(1, layout->metric[DisplayMetric::ExtenderWidth]), colour};
    // The list holds only the address, so the local pen has to live until the line below is added.
    list->pen = &pen;
    const int middle = y + size.height / 2 - oy;
    list->AddLine(start - ox, middle, end - ox, middle, -1, kExtenderValue);
}

// Draws one head's width of extender under a single line, in print only; successive lines of a
// melisma each add their piece.
void CKScoreTrack::DrawLyricExtender(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                     const CKScorePart* source, const CKScoreNoteLine* line) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr) return;
    if (!layout->IsPrint() || layout->printStyle[PrintStyle::PrintLyrics] == 0) return;
    bool inMeasure = false;
    for (int voice = 0; voice < 2; ++voice)
        inMeasure = inMeasure || (line->index >= source->firstLine[voice] &&
                                  line->index < source->firstLine[voice] + source->lineCount[voice]);
    // A line outside both voices' ranges of the source measure is drawn only while the measure's
    // melismaEnd is 0.
    if (!inMeasure && source->melismaEnd != 0) return;
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    // A repeat pass draws into the measure that stands for it, on the second row.
    const int x = GetTickX(drawn, drawn->startTick - source->startTick + line->tick);
    const int headWidth = GetNoteLineHeadWidth(nullptr, line, nullptr);
    const int row = drawn != source ? 1 : 0;
    const int bandTop = drawn->yShift + GetHeight() - GetLyricBandHeight(drawn);
    // The middle of the row, the same height DrawNoteLyric gets from its centred text: row height
    // 20 and text height 14 give 3 + 7 = 10 there and 20 / 2 = 10 here, so the pieces meet.
    const int y = bandTop + (layout->chordRowGap + layout->lyricRowHeight) * row + layout->lyricRowHeight / 2;
    DrawStateGuard guard(list);
    const NoteItemPen pen{0, std::max(1, layout->metric[DisplayMetric::ExtenderWidth]), PrintLyricColour(*layout)};
    list->pen = &pen;
    list->curValue = 0;
    list->curLineTag = 1;
    list->AddLine(x - ox, y - oy, x + headWidth - ox, y - oy, -1, kExtenderValue);
}

// Writes a line's mark text at the tip of its stem, starting at the line's x. It applies to tracks
// with either fixed-clef flag that have no source track.
void CKScoreTrack::DrawLineTextMark(NoteItemList* list, const StaffLayout* layout, const CKScorePart* drawn,
                                    const CKScorePart* source, const CKScoreNoteLine* line) const {
    if (list == nullptr || layout == nullptr || drawn == nullptr || source == nullptr || line == nullptr) return;
    if ((flags & kRhythmTrackFlags) == 0 || sourceTrack != nullptr) return;
    if (line->markText == nullptr || line->markText[0] == '\0') return;
    DrawStateGuard guard(list);
    list->font = &layout->fonts[kFontSlotText];
    list->curValue = 0;
    list->curLineTag = 1;
    const std::u16string wide = Utf8ToUtf16String(line->markText);
    const TextExtentSize size = list->TextExtent(wide.c_str());
    const int x = GetTickX(drawn, drawn->startTick - source->startTick + line->tick);
    const bool up = line->stemDir2 == 1;
    const int stemEnd = up ? GetPositionY(layout, drawn, line->GetStemEnd(1), false) - GetStemLength()
                           : GetPositionY(layout, drawn, line->GetStemEnd(2), false) + GetStemLength();
    // With an up stem the text stands on the tip, so its height is taken off: tip 80 and height 12
    // give 68. With a down stem it hangs from the tip.
    const int y = up ? stemEnd - size.height : stemEnd;
    list->AddText(x - layout->viewOrigin[0], y - layout->viewOrigin[1], wide.c_str(), 1.0);
}
