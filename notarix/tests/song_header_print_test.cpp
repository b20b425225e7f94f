// The song header of a printed first page, from the MIDI file through the engine's print layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "midi/text_encoding.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

// A negative count means flats: {-1, false} is F major, and {0, true} is A minor.
struct Key {
    int sharps;
    bool minor;
};

// One song and what its printed first page must and must not show. Both lists are matched against
// whole texts, so "" in absent means that no empty text record may stand on the page.
struct HeaderCase {
    const char* what;
    std::optional<Key> key;                 // key signature in the file
    std::vector<std::string> texts;         // text events of the first track
    std::vector<std::string> shown;         // texts the first page holds
    std::vector<std::string> absent;        // texts it must not hold
    bool songFile = true;                   // an "@KMIDI" second track: the song files' text rules
    int keyShift = 0;                       // the key control's semitones
    bool piano = false;                     // the program's print (piano mode), from here on
};

// Writes the case as a MIDI file and returns its path. The first track holds no notes, which lets
// its name serve as the title even when songFile is false. Sixteen notes of 96 ticks at division
// 96 fill four bars of 4/4 below the header.
std::string WriteSong(const HeaderCase& c) {
    SmfBuilder b;
    b.Division(96);
    auto& first = b.Track().Name("Morning Song").Tempo(0, 500000).TimeSignature(0, 4, 2);
    if (c.key) first.KeySignature(0, c.key->sharps, c.key->minor);
    for (const std::string& text : c.texts) first.Text(0, text);
    if (c.songFile) b.Track().Name("@KMIDI");
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 16; ++i) melody.NoteOn(0, 0, 65 + (i % 5), 100).NoteOff(96, 0, 65 + (i % 5));
    return b.WriteTempFile("song_header_print");
}

// Reads the page the engine currently holds, so the tests call it after NX_UpdatePrintPage(1) and
// before NX_EndPrinting. Empty records are kept as "", because the rows without credits check that
// there are none.
std::vector<std::string> FirstPageTexts() {
    std::vector<std::string> texts;
    const NoteItemList& page = notarix::Engine()->PrintPageList();
    for (size_t i = 0; i < page.Count(); ++i) {
        const NoteItem& item = page.Item(i);
        if (item.kind != kNoteItemText) continue;
        std::u16string text;
        for (char16_t unit : item.text) {
            if (unit == 0) break;
            text.push_back(unit);
        }
        texts.push_back(Utf16ToUtf8String(text.c_str()));
    }
    return texts;
}

class SongHeaderPrintTest : public MeasuredEngineTest {};

TEST_F(SongHeaderPrintTest, HeaderShowsTheShownKeyAndOnlyTheCreditsItHas) {
    const std::string longCredit = "Input filename: 06-Greensleeves for pianoforte and voice.mid";
    ASSERT_EQ(longCredit.size(), 60u);
    const std::vector<std::string> labels = {"작사", "작곡", "노래"};
    // The key line follows the shown key: F moved by 2 is G, and A minor moved by -3 is F#m. A
    // single text without slashes is the singer, so only the third label appears. The refused text
    // ending in "pia" is the first 39 units of longCredit, a cut inside a word.
    const HeaderCase cases[] = {
        {"C without a key signature", std::nullopt, {}, {"Morning Song", "조성 = C"}, {"조성 = Am"}},
        {"F with one flat", Key{-1, false}, {}, {"조성 = F"}, {"조성 = Am"}},
        {"a minor signature stays minor", Key{0, true}, {}, {"조성 = Am"}, {"조성 = C"}},
        {"F moved up two by the key control", Key{-1, false}, {}, {"조성 = G"}, {"조성 = F"}, true, 2},
        {"A minor moved down three", Key{0, true}, {}, {"조성 = F#m"}, {"조성 = Am"}, true, -3},
        {"no credits, no labels", std::nullopt, {}, {}, {"작사", "작곡", "노래", "", "    "}},
        {"one credit, its label only", std::nullopt, {"Kim"}, {"Kim", "노래"}, {"작사", "작곡", ""}},
        {"three credits, three labels", std::nullopt, {"Kim/Lee/Park"}, {"Kim", "Lee", "Park", "작사", "작곡", "노래"}, {}},
        {"a long credit is cut after a whole word", std::nullopt, {longCredit},
         {"Input filename: 06-Greensleeves for", "노래"}, {"Input filename: 06-Greensleeves for pia"}},
        {"a plain file's generator texts are no credits", std::nullopt,
         {"Created by tool from input file tune.abc", "DURATION: 0:32"}, {"Morning Song"},
         {"Created by tool from input file tune.abc", "DURATION: 0:32", "작사", "작곡", "노래"}, false},
        {"a plain file's split credit", std::nullopt, {"DURATION: 0:32", "Kim/Lee/Park"},
         {"Kim", "Lee", "Park", "작사", "작곡", "노래"}, {"DURATION: 0:32"}, false},
        {"the program's header has no key line", Key{-1, false}, {}, {"Morning Song"}, {"조성 = F"}, true, 0, true},
        {"but names the key the song is moved to", Key{-1, false}, {}, {"조성 = G"}, {"조성 = F"}, true, 2, true},
        {"an octave up is no other key", Key{-1, false}, {}, {"Morning Song"}, {"조성 = F"}, true, 12, true},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(c)).c_str(), 3, false, -1), 1);
        // The key and the mode are set after the load and before printing starts, so that the page
        // is laid out with them.
        if (c.keyShift != 0) NX_SetTransposeTone(c.keyShift);
        // Nothing here calls NX_SetPianoMode(0), so the rows with piano set stand last, and a new
        // row without it belongs above them.
        if (c.piano) NX_SetPianoMode(1);
        ASSERT_GE(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 1);
        ASSERT_GT(NX_UpdatePrintPage(1), 0);
        const std::vector<std::string> texts = FirstPageTexts();
        NX_EndPrinting();
        // Whole texts are compared, so "조성 = F#m" on the page does not count as "조성 = F".
        const auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
        for (const std::string& text : c.shown) EXPECT_TRUE(has(text)) << "missing \"" << text << "\"";
        for (const std::string& text : c.absent) EXPECT_FALSE(has(text)) << "unexpected \"" << text << "\"";
    }
}

TEST_F(SongHeaderPrintTest, APlainFileWhoseFirstTrackPlaysIsTitledWithItsFileName) {
    SmfBuilder b;
    b.Division(96);
    auto& first = b.Track().Name("Trumpet").Tempo(0, 500000).Text(0, "Created by tool");
    for (int i = 0; i < 16; ++i) first.NoteOn(0, 0, 65 + (i % 5), 100).NoteOff(96, 0, 65 + (i % 5));
    auto& bass = b.Track().Name("Bass");
    for (int i = 0; i < 4; ++i) bass.NoteOn(0, 1, 40, 100).NoteOff(384, 1, 40);
    b.Track().Name("Drums").NoteOn(0, 9, 36, 100).NoteOff(96, 9, 36);
    const std::string path = b.WriteTempFile("band_song");
    // Keeps what lies between the last slash and the four characters of ".mid". For
    // "/tmp/band_song.mid" the slash is at 4 and the size is 18, so 18 - 4 - 5 = 9 characters from
    // position 5 give "band_song".
    const std::string stem = path.substr(path.find_last_of('/') + 1, path.size() - path.find_last_of('/') - 5);
    ASSERT_EQ(NX_SetMidiFile(U16(path).c_str(), 3, false, -1), 1);
    int length = 0;
    const char* title = NX_GetMidiTitle(&length);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title, static_cast<size_t>(length)), stem);
    ASSERT_GE(NX_BeginPrinting(1, 0, 1, 1, 3, 1, 1), 1);
    ASSERT_GT(NX_UpdatePrintPage(1), 0);
    const std::vector<std::string> texts = FirstPageTexts();
    NX_EndPrinting();
    EXPECT_NE(std::find(texts.begin(), texts.end(), stem), texts.end()) << stem;
    // The first track plays, so its name is no title here, and its text has no slashes, so it is
    // no credit and the singer label has nothing to stand beside.
    for (const char* absent : {"Trumpet", "Created by tool", "노래"})
        EXPECT_EQ(std::find(texts.begin(), texts.end(), absent), texts.end()) << absent;
}

}  // namespace
