/*
 * Builds small MIDI files in memory, turns them into song data and checks what each track
 * contributes: title, credits, lyric groups, track records and song kind. Most tests go through
 * Import, which loads a stream and runs the loader on it, while the last one hands the loader
 * event lists instead. Much depends on whether the file follows the song-file conventions, which a
 * second track named "@KMIDI" or a "[tempo signature]" text switches on. Lyrics are read back
 * through Syllables by group and layer, and optional texts through Field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_stream.h"
#include "tests/support/midi_load.h"
#include "tests/support/smf_builder.h"
#include "tests/support/printable.h"

namespace {

using testsupport::Bytes;
using testsupport::SmfBuilder;

// A loaded stream and the song data built from it.
struct Import {
    // Members are destroyed in reverse order, so the song goes before the loader and the stream it
    // was built from.
    CMidiStream stream;
    CKMidiData loader;
    std::unique_ptr<ScoreData> song;

    // A failed build leaves song null, so tests check it before reading; the test of the 1000-byte
    // name expects just that.
    explicit Import(const SmfBuilder& b) {
        testsupport::LoadStream(b.Build(), &stream);
        song = loader.BuildScoreDataFromStream(&stream, 0);
    }
};

// Keeps a missing text apart from an empty one: "A//" gives an empty composer, not "<null>".
std::string Field(const std::optional<std::string>& field) { return field ? *field : "<null>"; }

struct Syllable {
    int tick;
    std::string text;
    int flags;
};

// Returns nothing when the song has no lyrics or lacks the group. A syllable without a text in the
// asked layer is still listed, with "<null>" and flags of -1, so a missing layer can be told from
// a missing syllable. Layer 1 holds the lyrics as sung and layer 3 the romanized ones.
std::vector<Syllable> Syllables(const ScoreData& song, int group, int layer = 1) {
    std::vector<Syllable> out;
    const LyricGroup* found = song.lyrics ? song.lyrics->FindGroup(group) : nullptr;
    if (found == nullptr) return out;
    for (const auto& s : found->syllables) {
        const LyricText* text = song.lyrics->FindText(s, group, layer);
        out.push_back({s->tick, text && text->Text() ? text->Text() : "<null>", text ? text->flags : -1});
    }
    return out;
}

std::vector<std::string> SyllableTexts(const ScoreData& song, int group) {
    std::vector<std::string> out;
    for (const Syllable& s : Syllables(song, group)) out.push_back(s.text);
    return out;
}

// Texts of the first track and the four fields expected from them, where "<null>" stands for a
// field that was not set.
struct CreditCase {
    std::vector<std::string> texts;  // on track 0, in order
    const char* maker;
    const char* composer;
    const char* singer;
    const char* tempoText;
};

using testsupport::Printable;

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// failing case by its texts.
void PrintTo(const CreditCase& c, std::ostream* os) {
    for (size_t i = 0; i < c.texts.size(); ++i) *os << (i ? " \"" : "\"") << Printable(c.texts[i]) << '"';
}

class Credits : public ::testing::TestWithParam<CreditCase> {};

// The text on the second track must not turn up among the credits. The third, empty track keeps
// the file out of the two-track case, which is checked on its own below.
std::unique_ptr<Import> ImportCredits(const CreditCase& c, const char* secondTrackName) {
    SmfBuilder b;
    auto& first = b.Track();
    for (const std::string& text : c.texts) first.Text(0, text);
    auto& second = b.Track();
    if (secondTrackName) second.Name(secondTrackName);
    second.Text(0, "other track");
    b.Track();
    return std::make_unique<Import>(b);
}

void ExpectCredits(const ScoreData& song, const CreditCase& c) {
    EXPECT_EQ(Field(song.maker), c.maker);
    EXPECT_EQ(Field(song.composer), c.composer);
    EXPECT_EQ(Field(song.singer), c.singer);
    EXPECT_EQ(Field(song.tempoText), c.tempoText);
}

TEST_P(Credits, FirstTrackTextsOfASongFile) {
    const CreditCase& c = GetParam();
    const auto in = ImportCredits(c, "@KMIDI song");
    ASSERT_TRUE(in->song);
    EXPECT_TRUE(in->song->songConventions);
    ExpectCredits(*in->song, c);
}

// With two slashes or more a text splits at the first and the last one, so "A/B/C/D" gives A, B/C
// and D. With fewer it is one credit, and such texts fill singer, composer and maker in that
// order; a fourth is dropped. A tempo signature text goes whole to tempoText, and the "ob modify"
// text is passed over without using up the singer's place.
INSTANTIATE_TEST_SUITE_P(
    Table, Credits,
    ::testing::Values(CreditCase{{"A/B/C/D"}, "A", "B/C", "D", "<null>"},
                      CreditCase{{"A/B"}, "<null>", "<null>", "A/B", "<null>"},
                      CreditCase{{"Solo\n"}, "<null>", "<null>", "Solo", "<null>"},
                      CreditCase{{"A//"}, "A", "", "", "<null>"},
                      CreditCase{{"S", "C", "M", "X"}, "M", "C", "S", "<null>"},
                      CreditCase{{"[tempo signature] 100"}, "<null>", "<null>", "<null>", "[tempo signature] 100"},
                      CreditCase{{"x ob modify : y", "S"}, "<null>", "<null>", "S", "<null>"}));

// A file of no song-file convention: only the split form with two slashes or more is a credit.
class PlainFileCredits : public ::testing::TestWithParam<CreditCase> {};

TEST_P(PlainFileCredits, FirstTrackTexts) {
    const CreditCase& c = GetParam();
    const auto in = ImportCredits(c, "Piano");
    ASSERT_TRUE(in->song);
    // A tempo signature text turns the conventions on even without "@KMIDI", so the rows that
    // expect a tempoText expect the flag as well. The std::string makes this a comparison of
    // characters, not of pointers.
    EXPECT_EQ(in->song->songConventions, c.tempoText != std::string("<null>"));
    ExpectCredits(*in->song, c);
}

// "Solo" is a credit only in the last row, where the tempo signature before it has switched the
// conventions on. A text that is no credit does not block a later one: "Kim/Lee/Park" is still
// split after "Note: by A".
INSTANTIATE_TEST_SUITE_P(
    Table, PlainFileCredits,
    ::testing::Values(CreditCase{{"Created by tool from input file tune.abc", "DURATION: 1:23"}, "<null>", "<null>",
                                 "<null>", "<null>"},
                      CreditCase{{"A/B"}, "<null>", "<null>", "<null>", "<null>"},
                      CreditCase{{"Solo\n"}, "<null>", "<null>", "<null>", "<null>"},
                      CreditCase{{"Note: by A", "Kim/Lee/Park"}, "Kim", "Lee", "Park", "<null>"},
                      CreditCase{{"A/B/C/D"}, "A", "B/C", "D", "<null>"},
                      CreditCase{{"A//"}, "A", "", "", "<null>"},
                      CreditCase{{"[tempo signature] 100", "Solo"}, "<null>", "<null>", "Solo",
                                 "[tempo signature] 100"}));

// A null secondTrackName makes a file of one track; otherwise a second and a third track with
// notes follow.
struct TitleCase {
    const char* what;
    int format;  // 0: the first track alone
    bool firstTrackNotes;
    const char* secondTrackName;
    const char* title;
    const char* firstTrackName;
};

TEST(SongImport, TitleOfAPlainFileIsAConductorTracksOrTheSequencesName) {
    // The first track is named "Trumpet" in every row. In a plain file of format 1 its notes mark
    // that name as an instrument's, so there is no title. The firstTrackName field is filled only
    // for the song file.
    const TitleCase cases[] = {
        {"conductor track, plain file", 1, false, "Piano", "Trumpet", "<null>"},
        {"first track with notes, plain file", 1, true, "Piano", "<null>", "<null>"},
        {"first track with notes, song file", 1, true, "@KMIDI song", "Trumpet", "Trumpet"},
        {"format 0, the sequence name", 0, true, nullptr, "Trumpet", "<null>"},
        {"one track of format 1 with notes", 1, true, nullptr, "<null>", "<null>"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        SmfBuilder b;
        b.Format(static_cast<uint16_t>(c.format));
        auto& first = b.Track().Name("Trumpet");
        if (c.firstTrackNotes) first.NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60);
        if (c.secondTrackName) {
            b.Track().Name(c.secondTrackName).NoteOn(0, 1, 48, 90).NoteOff(96, 1, 48);
            b.Track().Name("Drums").NoteOn(0, 9, 36, 90).NoteOff(96, 9, 36);
        }
        Import in(b);
        ASSERT_TRUE(in.song);
        EXPECT_EQ(Field(in.song->title), c.title);
        EXPECT_EQ(Field(in.song->firstTrackName), c.firstTrackName);
    }
}

TEST(SongImport, KmidiSubtitleAfterTheThirdTrackName) {
    SmfBuilder b;
    b.Track().Name("Title").Text(0, "@T Early");
    b.Track().Name("@KMIDI song");
    // Only a text after the third track's name can be the subtitle, so "@T Before" is passed over.
    // The "@T" stays in the stored text. On the first track the same kind of text is an ordinary
    // credit and becomes the singer.
    b.Track().Text(0, "@T Before").Name("Voice").Text(0, "@T Sub");
    Import in(b);
    ASSERT_TRUE(in.song);
    EXPECT_EQ(Field(in.song->title), "Title");
    EXPECT_EQ(Field(in.song->firstTrackName), "Title");
    EXPECT_EQ(Field(in.song->subTitle), "@T Sub");
    EXPECT_EQ(Field(in.song->singer), "@T Early");
}

TEST(SongImport, NoSubtitleWithoutKmidi) {
    SmfBuilder b;
    b.Track().Name("Title");
    b.Track().Name("Other");
    // The same name and text order as above, but the second track is not "@KMIDI", so no subtitle
    // is taken.
    b.Track().Name("Voice").Text(0, "@T Sub");
    Import in(b);
    EXPECT_EQ(Field(in.song->subTitle), "<null>");
}

TEST(SongImport, TwoTrackFileScansBothTracks) {
    SmfBuilder b;
    b.Track().Name("Title").Lyric(0, "one");
    // An empty name is stored as no name. The channel comes from the note, and the tempo is
    // collected although it is not on the first track.
    b.Track().Name("").NoteOn(0, 3, 60, 90).Lyric(10, "two").Tempo(20, 500000);
    Import in(b);
    ASSERT_TRUE(in.song);
    ASSERT_EQ(in.song->trackInfos.size(), 2u);
    EXPECT_EQ(in.song->trackInfos[1]->index, 1);
    EXPECT_FALSE(in.song->trackInfos[1]->name.has_value());
    EXPECT_EQ(in.song->trackInfos[1]->channel, 3);
    EXPECT_EQ(Field(in.song->firstTrackName), "<null>");
    // The first track's lyrics go to group 1 and the second's to group 10.
    EXPECT_EQ(SyllableTexts(*in.song, 1), std::vector<std::string>{"one"});
    EXPECT_EQ(SyllableTexts(*in.song, 10), std::vector<std::string>{"two"});
    EXPECT_EQ(in.song->tempoMap->entries.size(), 1u);
}

TEST(SongImport, TrackInfos) {
    SmfBuilder b;
    b.Track().Name("Conductor").Tempo(0, 500000);
    // Three channels appear here: program change on 1, controller on 4, note on 5. The record
    // takes 4, so the program change does not decide the channel but the controller after it does.
    // Names are stored in capitals.
    b.Track().Name("piano").Program(0, 1, 0).Control(0, 4, 7, 100).NoteOn(0, 5, 60, 90);
    // A note-off alone is enough to give the track its channel.
    b.Track().Port(0, 2).Name("Guide").NoteOff(0, 14, 60);
    // The longest name that is accepted; one byte more makes the build fail, as the next test
    // shows.
    b.Track().Name(std::string(999, 'x'));
    Import in(b);
    ASSERT_TRUE(in.song);
    ASSERT_EQ(in.song->trackInfos.size(), 4u);
    const TrackInfo& conductor = *in.song->trackInfos[0];
    EXPECT_EQ(conductor.index, 0);
    EXPECT_EQ(conductor.flags, 2u);
    EXPECT_EQ(conductor.channel, 0);
    const TrackInfo& piano = *in.song->trackInfos[1];
    EXPECT_EQ(Field(piano.name), "PIANO");
    EXPECT_EQ(piano.channel, 4);
    EXPECT_EQ(piano.flags, 0x10000u);
    const TrackInfo& guide = *in.song->trackInfos[2];
    EXPECT_EQ(guide.port, 2);
    EXPECT_EQ(guide.channel, 14);
    EXPECT_EQ(in.song->trackInfos[3]->name->size(), 999u);
    EXPECT_EQ(in.song->songKind, 2);
}

TEST(SongImport, NameOfAThousandBytesFailsTheBuild) {
    SmfBuilder b;
    b.Track().Name("ok");
    // One name that is too long costs the whole song, not just that track.
    b.Track().Name(std::string(1000, 'x'));
    b.Track();
    Import in(b);
    EXPECT_EQ(in.song, nullptr);
}

TEST(SongImport, RapTracksTakeTheirGroups) {
    SmfBuilder b;
    b.Track().Name("Song");
    b.Track().Name("Melody").Lyric(0, "m");
    b.Track().Name("rap2").Lyric(0, "r");
    b.Track().Name("Chorus").Lyric(0, "c");
    b.Track().Name("Echo").Lyric(0, "e");
    Import in(b);
    ASSERT_TRUE(in.song);
    EXPECT_EQ(in.song->songKind, 1);
    // "rap2" has the fixed group 3. Of the others, the first track with lyrics gets 1 and the rest
    // count up from 10, so Chorus is 10 and Echo 11.
    EXPECT_EQ(in.song->lyrics->groupIds, (std::vector<int>{1, 3, 10, 11}));
    EXPECT_EQ(SyllableTexts(*in.song, 3), std::vector<std::string>{"r"});
    int32_t group = 0;
    // Asks by track index: 2 is "rap2", 1 is the melody and has no rap group, and 7 lies past the
    // five tracks of the song.
    EXPECT_TRUE(CKMidiData::GetRapLyricGroup(in.song.get(), 2, &group));
    EXPECT_EQ(group, 3);
    EXPECT_FALSE(CKMidiData::GetRapLyricGroup(in.song.get(), 1, &group));
    EXPECT_FALSE(CKMidiData::GetRapLyricGroup(in.song.get(), 7, &group));
}

TEST(SongImport, PortTwoVoicesTakeGroupsTwoAndThree) {
    SmfBuilder b;
    b.Track().Name("Song");
    // On port 2 the channel picks the group: 15 gives group 3 and 14 gives group 2. "RAP1" then
    // falls back to group 1, and the song is of kind 2, although a "RAP1" track without port 2
    // makes kind 1.
    b.Track().Port(0, 2).NoteOn(0, 15, 60, 90).Lyric(0, "high");
    b.Track().Port(0, 2).NoteOn(0, 14, 60, 90).Lyric(0, "low");
    b.Track().Name("RAP1").Lyric(0, "plain");
    Import in(b);
    ASSERT_TRUE(in.song);
    EXPECT_EQ(in.song->songKind, 2);
    EXPECT_EQ(SyllableTexts(*in.song, 3), std::vector<std::string>{"high"});
    EXPECT_EQ(SyllableTexts(*in.song, 2), std::vector<std::string>{"low"});
    EXPECT_EQ(SyllableTexts(*in.song, 1), std::vector<std::string>{"plain"});
}

TEST(SongImport, ControllerFiftyMarks) {
    SmfBuilder b;
    b.Track().Name("Song");
    // The times are deltas, so the two controllers of value 2 fall on ticks 10 and 20. They become
    // ":" and "." while the value 8 at tick 0 leaves no syllable of its own. The next track
    // repeats the start of the pattern and must not open a second group.
    b.Track().Control(0, 0, 50, 8).Control(10, 0, 50, 2).Control(10, 0, 50, 2);
    b.Track().Control(0, 0, 50, 8).Control(10, 0, 50, 2);
    Import in(b);
    ASSERT_TRUE(in.song && in.song->lyrics);
    const std::vector<Syllable> marks = Syllables(*in.song, 1);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].tick, 10);
    EXPECT_EQ(marks[0].text, ":");
    EXPECT_EQ(marks[0].flags, 0x51);
    EXPECT_EQ(marks[1].tick, 20);
    EXPECT_EQ(marks[1].text, ".");
    EXPECT_EQ(marks[1].flags, 0x08);
    EXPECT_EQ(in.song->lyrics->groups.size(), 1u);
}

struct ExtensionCase {
    uint32_t markerDelta;
    bool found;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << "marker delta " << c.markerDelta; }

class ExtensionMarker : public ::testing::TestWithParam<ExtensionCase> {};

// When the marker is accepted, the track's flags change, extensionStart[0] is set and "hidden" is
// left out. When it is not, the track counts as an ordinary one and its lyric lands in group 10.
// The melody in group 1 is the same in both cases.
TEST_P(ExtensionMarker, SuppressesTheTrackLyrics) {
    SmfBuilder b;
    b.Track().Name("Song");
    b.Track().Name("Melody").Lyric(0, "shown");
    b.Track().Name("Ex Track1").Text(GetParam().markerDelta, "pmkf_extm").Lyric(0, "hidden").NoteOn(0, 2, 60, 1);
    Import in(b);
    ASSERT_TRUE(in.song);
    const bool found = GetParam().found;
    EXPECT_EQ(in.loader.extensionFound, found ? 1 : 0);
    EXPECT_EQ(in.song->trackInfos[2]->flags, found ? 0x1000000u : 0x10000u);
    EXPECT_EQ(in.song->trackInfos[1]->flags, 0x2u);
    EXPECT_EQ(in.loader.extensionStart[0] != nullptr, found);
    EXPECT_EQ(SyllableTexts(*in.song, 1), std::vector<std::string>{"shown"});
    EXPECT_EQ(SyllableTexts(*in.song, 10).size(), found ? 0u : 1u);
}

// Deltas of 0 and 200 are accepted and 150 is not, so the rule cannot be a simple upper limit on
// the marker's time.
INSTANTIATE_TEST_SUITE_P(Table, ExtensionMarker,
                         ::testing::Values(ExtensionCase{200, true}, ExtensionCase{0, true},
                                           ExtensionCase{150, false}));

// The build leaves the romanized layer to the load, which makes it after the notes hold their syllables.
TEST(SongImport, LyricsAreCleanedAndNotYetRomanized) {
    SmfBuilder b;
    b.Track().Name("Song");
    // The four lyrics fall on ticks 0, 96, 96 and 192. The first is converted to UTF-8 and loses
    // its blank, the second lyric on tick 96 is dropped, and the lone line break makes no
    // syllable, which leaves two.
    b.Track().Lyric(0, "\xC7\xD1 ").Lyric(96, "&&la").Lyric(0, "dropped").Lyric(96, "\n");
    b.Track();
    Import in(b);
    ASSERT_TRUE(in.song && in.song->lyrics);
    const std::vector<Syllable> layer1 = Syllables(*in.song, 1);
    ASSERT_EQ(layer1.size(), 2u);
    EXPECT_EQ(layer1[0].text, "\xED\x95\x9C");
    EXPECT_EQ(layer1[0].flags, 0x15);
    EXPECT_EQ(layer1[1].tick, 96);
    EXPECT_EQ(layer1[1].flags, 0x61);
    for (const Syllable& s : Syllables(*in.song, 1, 3)) EXPECT_EQ(s.flags, -1) << s.tick;  // no layer-3 text
    // Layer 3 exists only after this call. The ampersands of "&&la" do not reach it.
    in.song->lyrics->BuildRomanization();
    const std::vector<Syllable> layer3 = Syllables(*in.song, 1, 3);
    ASSERT_EQ(layer3.size(), 2u);
    EXPECT_EQ(layer3[0].text, "Han");
    EXPECT_EQ(layer3[1].text, "la");
}

TEST(SongImport, EventListBuild) {
    SmfBuilder b;
    b.Track().Text(0, "Singer").Name("RAP1").Lyric(10, "rap").Text(20, "also lyric");
    b.Track().Name("Melody").Tempo(0, 500000).Lyric(5, "tune");
    CMidiStream stream;
    ASSERT_EQ(testsupport::LoadStream(b.Build(), &stream), 0);
    // The lists hold plain pointers to the stream's events, so the stream must stay alive while
    // they are used. TrackAt counts from 1, hence i + 1.
    MidiEventPtrList lists[2];
    for (int i = 0; i < 2; ++i)
        for (CMidiEvent* e : testsupport::TrackEvents(stream.Tracks().TrackAt(i + 1))) lists[i].push_back(e);
    CKMidiData loader;
    const int32_t division = 480;
    std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromEventList(&division, 0, lists);
    ASSERT_TRUE(song);
    EXPECT_EQ(song->trackCount, 2);
    EXPECT_EQ(song->ticksPerQuarter, 480);
    EXPECT_EQ(Field(song->singer), "Singer");
    EXPECT_EQ(Field(song->title), "RAP1");
    // "RAP1" takes group 2. The text at tick 30 joins its lyrics, while the one at tick 0, before
    // the name, became the singer.
    EXPECT_EQ(SyllableTexts(*song, 2), (std::vector<std::string>{"rap", "also lyric"}));
    EXPECT_EQ(SyllableTexts(*song, 1), std::vector<std::string>{"tune"});
    // One record per list, as a file's tracks get them: the RAP1 name makes a song of kind 1.
    ASSERT_EQ(song->trackInfos.size(), 2u);
    EXPECT_EQ(song->trackInfos[0]->index, 0);
    EXPECT_EQ(song->trackInfos[0]->name, "RAP1");
    EXPECT_EQ(song->trackInfos[0]->flags, kTrackInfoNoChannel);
    EXPECT_EQ(song->trackInfos[1]->index, 1);
    EXPECT_EQ(song->trackInfos[1]->name, "MELODY");
    EXPECT_EQ(song->songKind, 1);
    // Without lists there is no song, and the call returns null.
    EXPECT_EQ(loader.BuildScoreDataFromEventList(&division, 0, nullptr), nullptr);
}

}  // namespace
