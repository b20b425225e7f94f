/*
 * Checks where the printed song header puts its title, credits, key line and tempo mark, and how
 * far down it pushes the first system. The fixture lays out a one-note song, then overwrites the
 * print settings with small known numbers, so that expected positions can be worked out by hand.
 * Each test changes the song, the view or the layout, calls Draw, and reads the records back from
 * the list. The header height is a result too: it comes back through the layout's printStyle.
 * Expected positions count 10 units of width per character and 20 of height per text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drawing_test_fixture.h"
#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "layout/song_header.h"
#include "midi/mng_balance.h"
#include "midi/mng_code.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"

namespace {

using drawingtest::Rec;
using drawingtest::Records;

// The four sizes differ from one another, so a position computed from the wrong one misses its
// expected value.
constexpr int H = 60;
constexpr int C = 40;
constexpr int K = 30;
constexpr int P = 100;

class SongHeaderTest : public drawingtest::DrawingTest {
protected:
    // The layout runs first and the print values are written over it afterwards; in the other
    // order it could replace them. The margins leave 2480 - 100 - 100 = 2280 units between x = 100
    // and x = 2380. A start tempo index of -1 keeps the tempo mark out, so tests can compare the
    // complete list of texts; those that want the mark set it to 0.
    void SetUp() override {
        builder.NoteLine(0, 0, 60, 480, 11);
        Layout();
        layout->layoutFlags = StaffLayout::kPrint;
        layout->printStyle[PrintStyle::TitleLineHeight] = H;
        layout->printStyle[PrintStyle::CreditLineHeight] = C;
        layout->printStyle[PrintStyle::KeyLineHeight] = K;
        layout->printStyle[PrintStyle::TopMargin] = P;
        layout->printStyle[PrintStyle::HeaderHeight] = 0;
        layout->leftMargin = 100;
        layout->rightMargin = 100;
        layout->totalWidth = 2480;
        layout->rap1StartTempoIndex = -1;
        song = staff->scoreData.get();
        song->title = "Spring";
    }
    // The list is emptied so that a test may draw several times and see only the latest header.
    // HeaderHeight is not reset, so a second call starts from the value the first one left.
    void Draw() {
        list.Clear();
        PlaceSongHeader(*track, *layout);
        track->DrawSongHeader(&list, layout);
    }
    // Keeps the order of the records, so comparing the whole vector also checks the order of
    // drawing.
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> out;
        for (const Rec& r : Records(list, kNoteItemText)) out.push_back(r.text);
        return out;
    }
    bool Has(const std::u16string& text) const {
        for (const auto& t : Texts())
            if (t == text) return true;
        return false;
    }
    // Borrowed from staff->scoreData, which owns the song; it is valid only as long as the staff
    // keeps that object.
    ScoreData* song = nullptr;
};

// An empty text, the word "null" and a text of blanks and line breaks all count as no credit. Once
// the composer alone has a name, only that label and that name join the title.
TEST_F(SongHeaderTest, EmptyBlankOrNullCreditsLeaveOutTheirLabels) {
    song->maker = "";
    song->composer = "null";
    song->singer = " \n ";
    for (const bool labels : {true, false}) {
        scope.view.headerCredits = labels;
        scope.view.headerKeyLine = false;
        Draw();
        EXPECT_EQ(Texts(), std::vector<std::u16string>{u"Spring"}) << labels;
    }
    song->composer = "Lee";
    scope.view.headerCredits = true;
    Draw();
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Spring", u"작곡", u"Lee"}));
    const auto texts = Records(list, kNoteItemText);
    EXPECT_EQ(texts[1].y[0], texts[2].y[0]) << "the name stands beside its own label";
}

TEST_F(SongHeaderTest, LabelsByLanguageBesideTheNames) {
    const struct {
        int language;
        std::u16string lyricist;
        std::u16string composer;
    } cases[] = {{0, u"작사", u"작곡"}, {1, u"Writer  ", u"Composer"}, {2, u"作词", u"作曲"},
                 {3, u"作詞", u"作曲"}, {4, u"Paroles", u"Musique"}, {5, u"Writer  ", u"Composer"}};
    song->maker = "Kim";
    song->composer = "Lee";
    song->singer = "Park";
    for (const auto& c : cases) {
        scope.view.lyricLang = c.language;
        Draw();
        const auto texts = Records(list, kNoteItemText);
        // The title, three labels, three names and the key line.
        ASSERT_EQ(texts.size(), 1u + 3 + 3 + 1) << c.language;
        EXPECT_EQ(texts[1].text, c.lyricist);
        EXPECT_EQ(texts[2].text, c.composer);
        // The labels end 20 units short of the right margin at 2380. The two units of "작곡" give
        // 2380 - 20 - 20 = 2340, and the eight of "Composer" give 2280. The names start a further
        // 20 + 40 to the left, 40 being the width of "Park", the widest name.
        const int labelLeft = 2480 - 100 - 10 * static_cast<int>(c.composer.size()) - 20;
        EXPECT_EQ(texts[1].x[0], labelLeft);
        EXPECT_EQ(texts[4].text, u"Kim");
        EXPECT_EQ(texts[4].x[0], labelLeft - 20 - 40) << "left of the labels by the widest name";
        EXPECT_EQ(texts[1].y[0], texts[4].y[0]);
    }
}

TEST_F(SongHeaderTest, ACreditIsOneLineWithSingleAmpersands) {
    song->maker = "Tom && Jerry";
    song->singer = "Ann\nand Bob";
    scope.view.headerCredits = false;
    scope.view.headerKeyLine = false;
    Draw();
    const auto texts = Records(list, kNoteItemText);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Spring", u"Tom & Jerry", u"Ann and Bob"}));
    ASSERT_EQ(texts.size(), 3u);
    // "Tom & Jerry" has 11 characters after the cleaning, hence 110 units back from the right
    // margin. The doubled ampersand would have made it 120.
    EXPECT_EQ(texts[1].x[0], 2480 - 100 - 110) << "right-aligned";
}

// The limit counts UTF-16 units although the text goes in and out as UTF-8. In "abc   defghi" with
// 8 units the cut falls inside the second word, so it goes back to that word's start and then
// drops the blanks, leaving "abc". With no earlier word to go back to, the word itself is cut.
// Three surrogate pairs with a limit of 3 keep one pair, because the third unit would split the
// second.
TEST(FitHeaderTextTest, CutsAfterTheLastWholeWordThatFits) {
    const struct {
        const char* what;
        std::u16string text;
        size_t units;
        std::u16string fitted;
    } cases[] = {
        {"short text stays", u"Arirang", 39, u"Arirang"},
        {"exact fit stays", u"abc def", 7, u"abc def"},
        {"cut inside a word goes back to its start", u"Input filename: 06-Greensleeves for pianoforte", 39,
         u"Input filename: 06-Greensleeves for"},
        {"blank at the limit keeps the words before it", u"abc def ghi", 7, u"abc def"},
        {"blanks before the cut are dropped", u"abc   defghi", 8, u"abc"},
        {"one long word is cut inside", u"Supercalifragilistic", 5, u"Super"},
        {"leading blanks and one long word", u"  Supercalifragilistic", 6, u"  Supe"},
        {"a surrogate pair is never split", u"\U0001D11E\U0001D11E\U0001D11E", 3, u"\U0001D11E"},
        {"Hangul words", u"아리랑 아리랑 아라리요", 8, u"아리랑 아리랑"},
    };
    for (const auto& c : cases) {
        const std::string fitted = FitHeaderText(Utf16ToUtf8String(c.text.c_str()), c.units);
        EXPECT_EQ(Utf8ToUtf16String(fitted.c_str()), c.fitted) << c.what;
    }
}

TEST_F(SongHeaderTest, ATallTitlePushesTheBlockDown) {
    song->title = "Alpha beta gamma delta epsilon zeta eta theta iota";
    std::vector<std::string> lines;
    CKMidiStaff::SplitTitleLines(song->title->c_str(), &lines);
    ASSERT_EQ(lines.size(), 3u);
    scope.view.headerKeyLine = false;
    Draw();
    const auto texts = Records(list, kNoteItemText);
    ASSERT_GE(texts.size(), 3u);
    // Three title lines of 60 would start at 100 - 120 = -20, above the page, so everything moves
    // down by 20. The line tops become 0, 60 and 120, and the texts stand at y = 30, 90 and 150.
    const int yOff = H * 2 - P;
    for (int k = 0; k < 3; ++k) {
        const int top = P - H * (2 - k) + yOff;
        EXPECT_EQ(texts[k].y[0], top + (H + yOff - 20) / 2) << k;
        EXPECT_EQ(texts[k].x[0], 100 + (2280 - 10 * static_cast<int>(texts[k].text.size())) / 2);
    }
}

TEST_F(SongHeaderTest, KeyLineFromTheKeyMarkerOrTheSongKey) {
    scope.view.headerCredits = false;
    // Two sharps give D. The marker added below wins over this signature, and of its three keys
    // the one after "O:" is shown.
    song->keyMap->entries.front()->keyCount = 2;
    Draw();
    EXPECT_TRUE(Has(u"조성 = D"));
    song->chords = std::make_unique<CKMngCode>(song);
    song->chords->AddMarker(0, "KEY O:Em M:Gm W:Bm");
    Draw();
    EXPECT_TRUE(Has(u"조성 = Em"));
    const auto texts = Records(list, kNoteItemText);
    for (const Rec& r : texts)
        if (r.text == u"조성 = Em") {
            EXPECT_EQ(r.x[0], 100);
            // Title row, top margin and credit row come first, then the text is centred in the key
            // row: 60 + 100 + 40 + (30 - 20) / 2 = 205.
            EXPECT_EQ(r.y[0], H + P + C + (K - 20) / 2);
        }
    scope.view.headerKeyLine = false;
    Draw();
    EXPECT_FALSE(Has(u"조성 = Em"));
}

// The key line speaks the lyric language, as the credit labels do; a language without a row
// speaks English.
TEST_F(SongHeaderTest, KeyLineByLanguage) {
    scope.view.headerCredits = false;
    // Negative counts are flats, so -3 is Eb.
    song->keyMap->entries.front()->keyCount = -3;
    const struct {
        int language;
        std::u16string line;
    } cases[] = {{0, u"조성 = Eb"}, {1, u"Key = Eb"}, {2, u"调 = Eb"}, {3, u"調 = Eb"}, {4, u"Tonalité = Eb"},
                 {5, u"Key = Eb"}};
    for (const auto& c : cases) {
        scope.view.lyricLang = c.language;
        Draw();
        EXPECT_TRUE(Has(c.line)) << c.language;
    }
}

TEST_F(SongHeaderTest, MetronomeMarkAndTempoText) {
    song->tempoText = "Allegro";
    layout->rap1StartTempoIndex = 0;
    Draw();
    const int bpm = song->tempoMap->entries[0]->bpm;
    EXPECT_TRUE(Has(u"="));
    // Spells the tempo as three digits, 120 as '1', '2', '0', which fits tempos from 100 to 999.
    EXPECT_TRUE(Has(std::u16string(u"") + static_cast<char16_t>(u'0' + bpm / 100) +
                    static_cast<char16_t>(u'0' + bpm / 10 % 10) + static_cast<char16_t>(u'0' + bpm % 10)));
    EXPECT_TRUE(Has(u"Allegro"));
    const auto glyphs = Records(list, kNoteItemGlyph);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].text[0], GlyphAt(NoteGlyphTable, NoteGlyph::MetronomeQuarter));
    // This switch takes away the note glyph, the "=" and the number, but the song's own tempo text
    // stays.
    scope.view.headerMetronome = false;
    Draw();
    EXPECT_FALSE(Has(u"="));
    EXPECT_TRUE(Has(u"Allegro"));
    EXPECT_EQ(Records(list, kNoteItemGlyph).size(), 0u);
}

TEST_F(SongHeaderTest, FirstSystemNeverAbove280) {
    Draw();
    // The rows add up to only 100 + 60 + 40 + 30 = 230, so the floor of 280 applies. With a title
    // row of 300 the sum is 470 and is used as it is.
    EXPECT_EQ(layout->printStyle[PrintStyle::HeaderHeight], 280);
    layout->printStyle[PrintStyle::TitleLineHeight] = 300;
    Draw();
    EXPECT_EQ(layout->printStyle[PrintStyle::HeaderHeight], P + 300 + C + K);
}

TEST_F(SongHeaderTest, FirstSystemStartsBelowEveryHeaderRecord) {
    const struct {
        const char* what;
        int top, title, credit, key;
        const char* songTitle;
        bool labels;
    } cases[] = {
        {"print defaults", 100, 120, 120, 40, "Spring", true},
        {"labels off", 100, 120, 120, 40, "Spring", false},
        {"small rows", 100, 60, 40, 30, "Spring", true},
        {"no top offset", 0, 120, 120, 40, "Spring", true},
        {"three title lines", 100, 60, 120, 40, "Alpha beta gamma delta epsilon zeta eta theta iota", true},
    };
    song->maker = "Kim";
    song->composer = "Lee";
    song->singer = "Park";
    song->tempoText = "Allegro";
    layout->rap1StartTempoIndex = 0;
    for (const auto& c : cases) {
        layout->printStyle[PrintStyle::TopMargin] = c.top;
        layout->printStyle[PrintStyle::TitleLineHeight] = c.title;
        layout->printStyle[PrintStyle::CreditLineHeight] = c.credit;
        layout->printStyle[PrintStyle::KeyLineHeight] = c.key;
        song->title = c.songTitle;
        scope.view.headerCredits = c.labels;
        Draw();
        const int origin = layout->printStyle[PrintStyle::HeaderHeight];
        EXPECT_GE(origin, 280) << c.what;
        const auto texts = Records(list, kNoteItemText);
        ASSERT_FALSE(texts.empty()) << c.what;
        // The text's bottom edge, 20 below its y, may touch the first system's origin but not pass
        // it.
        for (const Rec& r : texts) EXPECT_LE(r.y[0] + 20, origin) << c.what << ": " << Utf16ToUtf8String(r.text.c_str());
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const Rec& r) { return r.text == u"조성 = C"; }))
            << c.what;
        for (const Rec& r : Records(list, kNoteItemGlyph)) EXPECT_LE(r.y[0] + glyphHalf + c.key / 2, origin) << c.what;
    }
}

TEST_F(SongHeaderTest, NothingWithoutTheTitleOrCreditFont) {
    layout->fonts[13].SetLogFont(nullptr);
    // The value 123 is neither a computed height nor the floor of 280, so finding it again shows
    // that the height was not written at all.
    layout->printStyle[PrintStyle::HeaderHeight] = 123;
    Draw();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(layout->printStyle[PrintStyle::HeaderHeight], 123);
}

}  // namespace
