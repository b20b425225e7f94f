// The head of the first print page: title lines, credits, key line and metronome mark.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "layout/glyph_index.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "layout/song_header.h"
#include "layout/track_drawing.h"
#include "midi/key_tables.h"
#include "midi/mng_code.h"
#include "midi/mng_balance.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "midi/text_replace.h"
#include "score/score_part.h"
#include "score/score_track.h"

namespace {

// Credit labels by lyric language: lyricist, composer, singer. The last language is French.
constexpr int kLabelLanguages = 5;
constexpr const char16_t* kCreditLabels[kLabelLanguages][3] = {
    {u"작사", u"작곡", u"노래"},
    {u"Writer  ", u"Composer", u"Singer  "},
    {u"作词", u"作曲", u"歌手"},
    {u"作詞", u"作曲", u"歌手"},
    {u"Paroles", u"Musique", u"Chant"},
};
// The key line's word, "Key = Eb", by lyric language.
constexpr const char16_t* kKeyLabels[kLabelLanguages] = {u"조성", u"Key", u"调", u"調", u"Tonalité"};
// Languages the tables have no row for use the English labels.
constexpr int kFallbackLabelRow = 1;

constexpr int kFontSlotText = 4;
constexpr int kFontSlotTitle = 12;
constexpr int kFontSlotCredit = 13;
constexpr int kLowestPrintOrigin = 280;
constexpr int kTitleAlign = 0x25;
constexpr int kCreditRightAlign = 6;
constexpr int kLeftMiddleAlign = 4;
constexpr int kTempoAlign = 0x24;
constexpr int kLabelGap = 20;
constexpr const char* kBlanks = " \t\r\n";

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }
bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The credit as shown; empty when absent, blank or "null", which leaves out its label too.
std::string ShownCredit(const std::optional<std::string>& credit) {
    if (!credit) return {};
    const std::string text = Trimmed(*credit);
    if (text == "null") return {};
    // One credit is one line of the column, beside its label.
    std::string line = ReplaceAll(text, "&&", "&");
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return FitHeaderText(line);
}

}  // namespace

namespace {

// The top of the chord row of the first system, its sharps and flats included, where a chord
// symbol starts left of x; INT_MAX when none does.
int FirstSystemChordTop(const CKScoreTrack& track, const StaffLayout& layout, int x) {
    const ScoreData* song = track.GetScoreData();
    const CKScorePart* first = track.GetVisiblePart(0);
    if (song == nullptr || !song->chords || first == nullptr || layout.printFontReserved == 0) return INT_MAX;
    const int entries = static_cast<int>(song->chords->entries.size());
    // The visible measures' lookup holds at the last one: the loop stops at the count.
    for (int m = 0; m < static_cast<int>(track.visibleParts.size()); ++m) {
        const CKScorePart* measure = track.GetVisiblePart(m);
        // The first system's measures share its height.
        if (measure == nullptr || measure->yShift != first->yShift) break;
        if (measure->noAccidentals != 0) continue;
        for (int c = std::max(measure->firstChord, 0); c < measure->firstChord + measure->chordCount && c < entries; ++c) {
            const CodeEntry* chord = song->chords->entries[c].get();
            if (chord == nullptr || chord->shownRoot[0] == '\0') continue;
            const int tick = chord->endTick < INT32_MAX ? chord->endTick + 1 : chord->endTick;
            if (track.GetTickX(measure, tick) + layout.scaledBase1 < x)
                // A sharp or flat stands up to half the letters' height above them.
                return measure->yShift + track.GetScaledLineSpace() - layout.scaledBase2 - layout.chordTextSize / 2;
        }
    }
    return INT_MAX;
}

bool HeaderShown(const CKScoreTrack& track, const StaffLayout& layout) {
    return track.staff != nullptr && layout.fonts[kFontSlotTitle].Font() != nullptr &&
           layout.fonts[kFontSlotCredit].Font() != nullptr;
}

}  // namespace

void PlaceSongHeader(const CKScoreTrack& track, StaffLayout& layout) {
    if (!HeaderShown(track, layout)) return;
    const ScoreData* song = track.GetScoreData();
    std::vector<std::string> titleLines;
    if (song != nullptr && song->title) CKMidiStaff::SplitTitleLines(song->title->c_str(), &titleLines);
    layout.printStyle[PrintStyle::HeaderHeight] = FirstPrintSystemY(layout, static_cast<int>(titleLines.size()));
}

void CKScoreTrack::DrawSongHeader(NoteItemList* list, const StaffLayout* layout) const {
    if (list == nullptr || layout == nullptr || !HeaderShown(*this, *layout)) return;
    const FontHolder* titleFont = &layout->fonts[kFontSlotTitle];
    const FontHolder* creditFont = &layout->fonts[kFontSlotCredit];
    const ScoreData* song = GetScoreData();
    const notarix::ViewSettings& settings = View();
    const int ox = layout->viewOrigin[0];
    const int oy = layout->viewOrigin[1];
    const int H = layout->printStyle[PrintStyle::TitleLineHeight];
    const int C = layout->printStyle[PrintStyle::CreditLineHeight];
    const int K = layout->printStyle[PrintStyle::KeyLineHeight];
    const int P = layout->printStyle[PrintStyle::TopMargin];
    const int left = layout->leftMargin;
    const int right = layout->totalWidth - layout->rightMargin;
    const int ls = GetLineSpace();

    DrawStateGuard guard(list);
    list->curColour = 0;
    list->curValue = 0;
    list->curLineTag = 1;
    const auto boxed = [&](const std::string& text, int boxLeft, int top, int boxRight, int bottom, int flags) {
        ItemBox box{boxLeft - ox, top - oy, boxRight - ox, bottom - oy};
        list->AddAlignedText(text.c_str(), &box, flags);
    };

    std::vector<std::string> titleLines;
    if (song != nullptr && song->title) CKMidiStaff::SplitTitleLines(song->title->c_str(), &titleLines);
    const int n = static_cast<int>(titleLines.size());
    const int yOff = std::max(0, H * (n - 1) - P);
    list->font = titleFont;
    for (int k = 0; k < n; ++k) {
        std::string line = titleLines[k];
        if (!line.empty() && line.back() == '\t') line.pop_back();
        line = FitHeaderText(line);
        const int top = P - H * (n - 1 - k) + yOff;
        boxed(line, left, top, right, top + H + yOff, kTitleAlign);
    }

    const bool labels = settings.headerCredits;
    const int language =
        settings.lyricLang >= 0 && settings.lyricLang < kLabelLanguages ? settings.lyricLang : kFallbackLabelRow;
    const std::optional<std::string> none;
    const std::optional<std::string>* credits[3] = {song ? &song->maker : &none, song ? &song->composer : &none,
                                                    song ? &song->singer : &none};
    list->font = creditFont;
    std::string textColumn;
    std::string labelColumn;
    int widest = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string text = ShownCredit(*credits[k]);
        if (text.empty()) continue;
        widest = std::max(widest, list->TextExtentUtf8(text.c_str()).width);
        textColumn += text + "\n";
        labelColumn += Utf16ToUtf8String(kCreditLabels[language][k]) + "\n";
    }
    const int creditTop = labels ? H * n + P : H * n - C / 3 + P;
    if (textColumn.empty()) {
        // No credit to show: neither names nor labels.
    } else if (!labels) {
        boxed(textColumn, left, creditTop, right, creditTop + C, kCreditRightAlign);
    } else {
        const int composerWidth = list->TextExtent(kCreditLabels[language][1]).width;
        const int labelLeft = right - composerWidth - kLabelGap;
        boxed(labelColumn, labelLeft, creditTop, right, creditTop + C, kLeftMiddleAlign);
        boxed(textColumn, labelLeft - kLabelGap - widest, creditTop, right, creditTop + C, kLeftMiddleAlign);
    }

    // The key line and the metronome mark on one row; returns the row's right end.
    const auto drawRow = [&](NoteItemList* target, int rowTop) {
        const auto rowText = [&](const std::string& text, int boxLeft, int top, int boxRight, int bottom, int flags) {
            ItemBox box{boxLeft - ox, top - oy, boxRight - ox, bottom - oy};
            target->AddAlignedText(text.c_str(), &box, flags);
        };
        target->font = creditFont;
        int x = left;
        bool minor = false;
        int32_t key = 0;
        // Without a KEY marker the file's own key signature; a song without one reads as C.
        if (!staff->ParseKeyMarker(&minor, &key, nullptr, nullptr) && song != nullptr && song->keyMap) {
            const BalanceEntry* entry = song->keyMap->EntryAtTick(0);
            if (entry != nullptr) {
                key = entry->keyCount;
                minor = entry->minorFlag != 0;
            }
        }
        const int32_t fileKey = key;
        // Moved by the key control: the key the staves are written in, which a header without the
        // key line names as well.
        if (transpose != 0 && !parts.empty()) key = parts.front()->keySig;
        if (settings.headerKeyLine || key != fileKey) {
            const char* name = KeySigName(std::clamp<int32_t>(key, -7, 7), minor ? 1 : 0);
            const std::string text = Utf16ToUtf8String(kKeyLabels[language]) + " = " + (name != nullptr ? name : "C");
            const int width = target->TextExtentUtf8(text.c_str()).width;
            rowText(text, left, rowTop, left + width, rowTop + K, kLeftMiddleAlign);
            x = left + width;
        }
        x += ls;

        const CKMngTempo::TempoEntry* tempo = nullptr;
        if (song != nullptr && song->tempoMap) {
            const auto& entries = song->tempoMap->entries;
            const int selected = layout->rap1StartTempoIndex;
            if (selected >= 0 && selected < static_cast<int>(entries.size())) tempo = entries[selected].get();
        }
        const bool tempoText = song != nullptr && song->tempoText && !song->tempoText->empty();
        const int rowBottom = rowTop + K;
        if (tempo != nullptr && settings.headerMetronome) {
            target->font = &layout->fonts[kFontSlotNotation];
            x += DrawGlyph(target, x - ox, (rowTop + rowBottom) / 2 - oy,
                           GlyphAt(NoteGlyphTable, NoteGlyph::MetronomeQuarter)).width;
            target->font = &layout->fonts[kFontSlotText];
            rowText("=", x + 5, rowTop, right, rowBottom, kTempoAlign);
            char number[16];
            std::snprintf(number, sizeof number, "%d", tempo->bpm);
            const int numberLeft = x + target->TextExtentUtf8("=").width + 8;
            rowText(number, numberLeft, rowTop, right, rowBottom, kTempoAlign);
            x = numberLeft + target->TextExtentUtf8(number).width + ls;
        }
        if (tempoText) {
            target->font = creditFont;
            const std::string text = FitHeaderText(*song->tempoText);
            rowText(text, x, rowTop, right, rowBottom, kLeftMiddleAlign);
            x += target->TextExtentUtf8(text.c_str()).width;
        }
        return x;
    };

    // The row is measured first: a chord symbol of the first system under it lifts it clear.
    NoteItemList measured;
    measured.viewSettings = list->viewSettings;
    const int rowTop = H * n + P + C;
    const int rowRight = drawRow(&measured, rowTop);
    const int chordTop = FirstSystemChordTop(*this, *layout, rowRight);
    const int lift = chordTop == INT_MAX ? 0 : std::max(0, rowTop + K + ls / 2 - chordTop);
    drawRow(list, rowTop - lift);
}

int FirstPrintSystemY(const StaffLayout& layout, int titleLines) {
    const int32_t* style = layout.printStyle;
    return std::max(kLowestPrintOrigin, style[PrintStyle::TopMargin] + style[PrintStyle::TitleLineHeight] * titleLines +
                                            style[PrintStyle::CreditLineHeight] + style[PrintStyle::KeyLineHeight]);
}

std::string FitHeaderText(const std::string& text, size_t maxUnits) {
    const std::u16string units = Utf8ToUtf16String(text.c_str());
    if (units.size() <= maxUnits) return text;
    // Back from the limit to the end of the last word that fits whole.
    size_t cut = maxUnits;
    if (!IsBlank(units[maxUnits]))
        while (cut > 0 && !IsBlank(units[cut - 1])) --cut;
    while (cut > 0 && IsBlank(units[cut - 1])) --cut;
    // No whole word fits: cut inside the first one, never inside a surrogate pair.
    if (cut == 0) cut = maxUnits > 0 && IsLeadSurrogate(units[maxUnits - 1]) ? maxUnits - 1 : maxUnits;
    return Utf16ToUtf8String(units.substr(0, cut).c_str());
}
