/*
 * Checks which font faces and song credits the engine reports and how it fits them into the
 * caller's buffers. The font tests read faces back by number, shorten them and replace them, and
 * look at the code page copies kept in the settings. The credit tests load a small song first and
 * then change the score data directly, to see which text is chosen as the title.
 */
#include <cstring>
#include <optional>
#include <string>

#include "engine/font_queries.h"
#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "tests/support/smf_builder.h"

namespace {

class EngineFontTest : public StartedEngineTest {
protected:
    // Reads a face through a buffer filled with 'x', so a missing terminator would show up in the
    // result. The size passed on may be smaller than the real buffer, which lets a test force a
    // cut.
    static std::string Face(int which, int size = 300) {
        char name[300];
        std::memset(name, 'x', sizeof(name));
        name[299] = 0;
        EXPECT_EQ(NX_GetFontInfoStrs(which, name, size, nullptr, 0), 1);
        return name;
    }
};

TEST_F(EngineFontTest, FacesByFontId) {
    const struct {
        int which;
        const char* face;
    } cases[] = {{1, "Batang"},
                 {2, "MS Gothic"},
                 {3, "Times New Roman"},
                 {4, "\xED\x83\x9C \xEB\x82\x98\xEB\xAC\xB4"},
                 {5, "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95"},
                 {7, "MS Gothic,BoldItalic"},
                 {9, "Times New Roman"}};
    for (const auto& c : cases) EXPECT_EQ(Face(c.which), c.face) << c.which;
}

TEST_F(EngineFontTest, NotationFaceAndPath) {
    char name[64] = {};
    char path[512] = {};
    ASSERT_EQ(NX_GetFontInfoStrs(0, name, sizeof(name), path, sizeof(path)), 1);
    EXPECT_STREQ(name, "GLYVANT Virellan");
    const std::string p = path;
    // Checked before the substr below: with a shorter path, size() - 13 would wrap round to a huge
    // position and substr would throw.
    ASSERT_GE(p.size(), 13u);
    EXPECT_EQ(p.substr(p.size() - 13), "/GLYVANTA.ttf");
}

TEST_F(EngineFontTest, NamesAreCutAtCharacterBoundaries) {
    // Four bytes hold three letters and the terminator.
    EXPECT_EQ(Face(1, 4), "Bat");
    EXPECT_EQ(Face(5, 5), "\xEB\x82\x98");  // one of four three-byte characters fits
    // A size of 0 still succeeds but writes nothing, not even a terminator; a null name buffer is
    // what makes the call fail.
    char untouched[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(NX_GetFontInfoStrs(1, untouched, 0, nullptr, 0), 1);
    EXPECT_STREQ(untouched, "abc");
    EXPECT_EQ(NX_GetFontInfoStrs(1, nullptr, 10, nullptr, 0), 0);
}

// The settings hold each of these faces twice, as UTF-8 and as CP949, and a setter has to renew
// both. The lyric face is read back as number 4 and the chord face as number 3.
TEST_F(EngineFontTest, LyricAndChordFacesAreSetWithTheirCodePageCopies) {
    EXPECT_EQ(notarix::Settings().lyricFontFaceNarrow,
              FromUtf8ByCharset(notarix::Settings().lyricFontFace, "CP949"));
    ASSERT_EQ(NX_SetLyricFont(u"Foo"), 1);
    EXPECT_EQ(Face(4), "Foo");
    EXPECT_EQ(notarix::Settings().lyricFontFaceNarrow, "Foo");
    ASSERT_EQ(NX_SetCodeFont(u"\uB098\uB214"), 1);
    EXPECT_EQ(Face(3), "\xEB\x82\x98\xEB\x88\x94");
    // Two Korean characters take two bytes each in CP949, against six in UTF-8.
    EXPECT_EQ(notarix::Settings().chordFontFaceNarrow.size(), 4u);
    // This character has no place in CP949, so the narrow copy ends up empty while the call still
    // succeeds.
    ASSERT_EQ(NX_SetLyricFont(u"\U0001F600"), 1);
    EXPECT_EQ(notarix::Settings().lyricFontFaceNarrow, "");
}

TEST(FaceCutTest, LongFacesKeepWholeCharacters) {
    // 258 letters and a surrogate pair make 260 units. A cut at 259 would split the pair, so the
    // whole pair goes and 258 remain; the Korean characters below take one unit each and fill all
    // 259.
    std::u16string face(258, u'a');
    face += u"\U0001F600";
    EXPECT_EQ(notarix::CutUtf16(face.c_str(), 259), std::u16string(258, u'a'));
    std::u16string korean(300, u'\uB098');
    EXPECT_EQ(notarix::CutUtf16(korean.c_str(), 259).size(), 259u);
}

class EngineCreditTest : public EngineFontTest {
protected:
    void SetUp() override {
        EngineFontTest::SetUp();
        testsupport::SmfBuilder b;
        b.Division(96);
        b.Track().Name("Song").Tempo(0, 500000);
        b.Track().Name("Melody").NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
        ASSERT_EQ(NX_SetMidiFile(U16(b.WriteTempFile("credits")).c_str(), 3, false, -1), 1);
    }
    // Gives direct access to the loaded song's data, so it may be used only after SetUp has loaded
    // one.
    static ScoreData& Song() { return *notarix::Engine()->Staff()->scoreData; }
};

TEST_F(EngineCreditTest, GuardedCreditSettersKeepTheMaker) {
    NX_SetMakerName("Kim");
    // This text is turned away, so the maker set before it must still be there, with its length of
    // 3.
    NX_SetMakerName("x ob modify : y");
    int length = 0;
    const char* maker = NX_GetMakerName(&length);
    ASSERT_NE(maker, nullptr);
    EXPECT_STREQ(maker, "Kim");
    EXPECT_EQ(length, 3);
}

TEST_F(EngineCreditTest, ALoadedSongIsTitledByItsFirstTrack) {
    // The title is given out for formats 0 and 1 only, as the table in the next test shows, so the
    // format is checked first.
    EXPECT_EQ(Song().format, 1);
    int length = 0;
    ASSERT_NE(NX_GetMidiTitle(&length), nullptr);
    EXPECT_STREQ(NX_GetMidiTitle(&length), "Song");
    EXPECT_EQ(length, 4);
}

TEST_F(EngineCreditTest, TitleIsTheFirstPresentTextWhileTheStateIsOrdinary) {
    const struct {
        const char* title;
        const char* second;
        const char* third;
        int state;
        const char* expected;
    } cases[] = {
        {"First", "Second", "Third", 1, "First"}, {nullptr, "Second", "Third", 1, "Second"},
        {nullptr, nullptr, "Third", 0, "Third"},  {nullptr, nullptr, nullptr, 1, nullptr},
        {"First", "Second", "Third", 2, nullptr}, {"First", nullptr, nullptr, 7, nullptr},
    };
    const auto set = [](std::optional<std::string>& field, const char* text) {
        // A null clears the field, so no text of the case before carries over.
        if (text) field = text; else field.reset();
    };
    for (const auto& c : cases) {
        set(Song().title, c.title);
        set(Song().subTitle, c.second);
        set(Song().firstTrackName, c.third);
        Song().format = static_cast<uint16_t>(c.state);
        // A value that no title here has as its length: finding 77 again shows that a null answer
        // leaves the length alone.
        int length = 77;
        const char* title = NX_GetMidiTitle(&length);
        if (c.expected == nullptr) {
            EXPECT_EQ(title, nullptr) << c.state;
            EXPECT_EQ(length, 77);
        } else {
            ASSERT_NE(title, nullptr) << c.expected;
            EXPECT_STREQ(title, c.expected);
            EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
        }
    }
}

TEST_F(EngineCreditTest, SetTitleReplacesAndRemovesTheTitle) {
    Song().subTitle = "Second";
    NX_SetMidiTitle("New");
    EXPECT_STREQ(NX_GetMidiTitle(nullptr), "New");
    // Null removes the title rather than storing an empty one, so the second text shows through.
    NX_SetMidiTitle(nullptr);
    EXPECT_STREQ(NX_GetMidiTitle(nullptr), "Second");
}

}  // namespace
