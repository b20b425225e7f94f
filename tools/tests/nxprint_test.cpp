/*
 * Runs the nxprint executable as a child process and checks its exit status, its error text, the
 * JSON report on standard output and the PDF it leaves behind. The base fixture gives a test its
 * own scratch directory. Its Run method builds a shell command, passes it to Capture and gathers
 * the outcome in a PrintRun. Tests that need laid-out pages use a second fixture, which skips them
 * when the engine prints none. PDF contents are read back with the command line tools pdfinfo,
 * pdftotext and pdfimages.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_song.h"
#include "tests/support/long_song.h"
#include "tests/support/print_mode_probe.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"
#include "tests/support/two_hand_song.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one nxprint run. A status of -1 means no exit code was obtained, and json is useful
// only when out held a JSON document.
struct PrintRun {
    int status = -1;
    std::string out;
    std::string err;
    Json::Value json;
};

// Binary mode keeps the bytes exact, so two results can be compared for equality. A file that
// cannot be opened yields an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command through the shell and returns its standard output. When the pipe cannot be
// opened, *status is left untouched, so callers set it to -1 beforehand.
std::string Capture(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose waits for the child and returns a raw wait status. WEXITSTATUS means something only
    // after a normal exit, so any other ending is reported as -1. Output is drained to its end
    // first, so the child is not cut off while still writing.
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

class NxprintTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempPath("nxprint");
        fs::create_directories(dir_);
        // Only the path is prepared here. The file must not exist yet, because the refusal tests
        // assert that nxprint did not create it.
        out_ = dir_ + "/out.pdf";
    }
    void TearDown() override {
        // GoogleTest also calls TearDown after a skipped SetUp, when dir_ is still empty. The
        // error_code form keeps a failed removal from throwing.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // env: "NAME=value ..." settings of nxprint's environment.
    PrintRun Run(const std::string& args, const std::string& env = "") {
        PrintRun run;
        const std::string err = dir_ + "/err.txt";
        // The env text goes straight after the env command, so it may hold options such as -u NAME
        // as well as assignments.
        const std::string command = env.empty() ? std::string(NXPRINT_PATH) : "env " + env + " " + NXPRINT_PATH;
        // The shell splits args into words, which lets one string carry several options.
        // Redirecting with > truncates err.txt on each run, so run.err holds the messages of this
        // run alone.
        run.out = Capture(command + " " + args + " 2>" + err, &run.status);
        run.err = ReadAll(err);
        Json::CharReaderBuilder reader;
        std::string errors;
        std::istringstream in(run.out);
        // The parse result is ignored on purpose of the failing runs: they print no report, and a
        // test that needs one checks json itself.
        Json::parseFromStream(reader, in, &run.json, &errors);
        return run;
    }

    std::string DemoSong() {
        const std::string path = dir_ + "/demo.mid";
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::BuildDemoSong()));
        return path;
    }

    // For helper tools whose text is all that matters: the exit status and error output are
    // dropped, so a tool that fails shows up as empty or partial text.
    std::string Shell(const std::string& command) {
        int status = -1;
        return Capture(command + " 2>/dev/null", &status);
    }

    std::string dir_;
    std::string out_;
};

TEST_F(NxprintTest, BadArgumentsExitTwoWithoutAFile) {
    const std::string song = DemoSong();
    // In order: no arguments, no output path, one path too many, then options with a missing or
    // unusable value. For --key, 13 and -13 are refused while KeyShiftPrintsTheSongInTheMovedKey
    // prints 12, so the upper limit is exactly 12.
    const std::string cases[] = {
        "",
        song,
        song + " " + out_ + " extra.pdf",
        song + " " + out_ + " --page",
        song + " " + out_ + " --page -1",
        song + " " + out_ + " --page two",
        song + " " + out_ + " --lyrics",
        song + " " + out_ + " --lyrics " + dir_ + "/missing.txt",
        song + " " + out_ + " --color",
        song + " " + out_ + " --key",
        song + " " + out_ + " --key 13",
        song + " " + out_ + " --key -13",
        song + " " + out_ + " --key up",
    };
    for (const std::string& args : cases) {
        PrintRun run = Run(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err.find("usage: nxprint"), std::string::npos) << args;
        EXPECT_TRUE(run.out.empty()) << args;
        // No case may create out_, so nothing is removed between the rounds. A file left by one
        // case would also fail the ones after it.
        EXPECT_FALSE(fs::exists(out_)) << args;
    }
}

TEST_F(NxprintTest, FileThatDoesNotLoadExitsOneWithoutAFile) {
    const std::string notMidi = dir_ + "/text.mid";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // nxprint starts.
    std::ofstream(notMidi) << "not a MIDI file";
    for (const std::string& in : {notMidi, dir_ + "/missing.mid"}) {
        PrintRun run = Run(in + " " + out_);
        EXPECT_EQ(run.status, 1) << in;
        EXPECT_NE(run.err.find("cannot load"), std::string::npos) << in;
        EXPECT_FALSE(fs::exists(out_)) << in;
    }
}

TEST_F(NxprintTest, PdfThatCannotBeWrittenExitsOne) {
    // The directory "missing" is never created, so opening the output has to fail although the
    // song itself loads.
    const std::string out = dir_ + "/missing/out.pdf";
    PrintRun run = Run(DemoSong() + " " + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nxprint: cannot write " + out + ": no such file or directory"), std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(fs::exists(out));
}

// An output that names an input (itself, through a link, or the lyrics file) is refused before
// anything is written.
TEST_F(NxprintTest, AnOutputThatIsAnInputIsRefused) {
    const std::string song = DemoSong();
    const std::string lyrics = dir_ + "/lyrics.txt";
    std::ofstream(lyrics) << "la la";
    fs::create_symlink(song, dir_ + "/link.pdf");
    const std::string songBytes = ReadAll(song);
    // The cases name the song by its own path, through a symbolic link and by a detour: for a dir_
    // of /tmp/x the third is /tmp/x/../x/demo.mid. Comparing path strings would miss the last two
    // of these. The fourth case aims the output at the lyrics file.
    const std::string cases[] = {song + " " + song, song + " " + dir_ + "/link.pdf",
                                 song + " " + dir_ + "/../" + fs::path(dir_).filename().string() + "/demo.mid",
                                 song + " " + lyrics + " --lyrics " + lyrics};
    for (const std::string& args : cases) {
        PrintRun run = Run(args);
        EXPECT_EQ(run.status, 1) << args;
        EXPECT_NE(run.err.find("it is the input file"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << args;
        // Comparing contents catches an input that was truncated or overwritten before the refusal
        // was reported.
        EXPECT_EQ(ReadAll(song), songBytes) << args;
        EXPECT_EQ(ReadAll(lyrics), "la la") << args;
    }
}

class NxprintPagesTest : public NxprintTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the test body does not run and no scratch
        // directory is made.
        if (!testsupport::EnginePrintsPages()) GTEST_SKIP() << "the engine lays out no print pages yet";
        NxprintTest::SetUp();
    }
};

TEST_F(NxprintPagesTest, PrintsEveryPageAndReportsTheSong) {
    PrintRun run = Run(DemoSong() + " " + out_);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.json.isObject()) << run.out;
    const int pages = run.json["pages"].asInt();
    EXPECT_GE(pages, 1);
    EXPECT_GT(run.json["measures"].asInt(), 0);
    EXPECT_GT(run.json["totalMs"].asInt(), 0);
    std::istringstream info(Shell("pdfinfo " + out_));
    std::string word;
    // Stays at -1 when pdfinfo prints no "Pages:" line, which then cannot match the reported
    // count.
    int pdfPages = -1;
    while (info >> word)
        if (word == "Pages:") info >> pdfPages;
    EXPECT_EQ(pdfPages, pages);
    // pdfimages lists width and height in neighbouring columns, so this asserts that the PDF holds
    // no image of 1536 by 1536 pixels.
    EXPECT_EQ(Shell("pdfimages -list " + out_).find("1536  1536"), std::string::npos);
}

// A damaged song prints what was read and says so; a whole one prints without a word.
TEST_F(NxprintPagesTest, ADamagedSongPrintsWhatWasReadWithAWarning) {
    std::vector<uint8_t> cut = testsupport::BuildDemoSong();
    // The length belongs to the exact bytes BuildDemoSong produces: after 226 of them nxprint
    // counts 2 of 3 tracks as read. A change to the demo song can move that boundary and call for
    // another length.
    cut.resize(226);
    const std::string song = dir_ + "/cut.mid";
    ASSERT_TRUE(testsupport::WriteFile(song, cut));
    PrintRun run = Run(song + " " + out_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("nxprint: " + song + " is damaged: printing what was read, 2 of its 3 tracks"),
              std::string::npos)
        << run.err;
    EXPECT_GT(run.json["measures"].asInt(), 0);
    EXPECT_EQ(Run(DemoSong() + " " + out_).err.find("damaged"), std::string::npos);
}

// The credit labels speak the language of the machine's message locale, English by default.
TEST_F(NxprintPagesTest, CreditLabelsFollowTheLocale) {
    const std::string song = DemoSong();
    // Clears the locale variables inherited from the machine running the tests, so each case sees
    // just what it sets itself.
    const std::string unset = "-u LC_ALL -u LC_MESSAGES -u LANG";
    // The last two cases fix the precedence: LC_MESSAGES=POSIX beats a Korean LANG, and a Chinese
    // LC_ALL beats an English LANG.
    const struct {
        std::string env;
        std::string lyricist;
        std::string composer;
    } cases[] = {
        {unset, "Writer", "Composer"},
        {unset + " LANG=C", "Writer", "Composer"},
        {unset + " LANG=en_US.UTF-8", "Writer", "Composer"},
        {unset + " LANG=ko_KR.UTF-8", "작사", "작곡"},
        {unset + " LANG=ko_KR.UTF-8 LC_MESSAGES=POSIX", "Writer", "Composer"},
        {unset + " LANG=en_US.UTF-8 LC_ALL=zh_CN.UTF-8", "作词", "作曲"},
    };
    for (const auto& c : cases) {
        // Without this, the text checked below could come from the PDF of the previous case.
        fs::remove(out_);
        PrintRun run = Run(song + " " + out_, c.env);
        ASSERT_EQ(run.status, 0) << c.env << run.err;
        // Extracts the first page only. The final dash sends the text to standard output, where
        // Shell can collect it.
        const std::string text = Shell("pdftotext -f 1 -l 1 " + out_ + " -");
        EXPECT_NE(text.find("Virellan " + c.lyricist), std::string::npos) << c.env << "\n" << text;
        EXPECT_NE(text.find("Virellan " + c.composer), std::string::npos) << c.env << "\n" << text;
    }
}

TEST_F(NxprintPagesTest, PianoFooterCarriesTheLogoOnEveryPage) {
    // The build put the images beside nxprint; printing reads them and writes nothing there.
    const fs::path images = fs::path(NXPRINT_PATH).parent_path() / "Images";
    // Maps each file name in the folder to its last write time. If the folder cannot be opened the
    // loop does not run and the map is empty, which the logo.png check below reports.
    const auto folderTimes = [&images] {
        std::map<std::string, fs::file_time_type> times;
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(images, ec))
            times[entry.path().filename().string()] = entry.last_write_time();
        return times;
    };
    const auto before = folderTimes();
    EXPECT_EQ(before.count("logo.png"), 1u);
    const std::string song = dir_ + "/long.mid";
    ASSERT_TRUE(testsupport::WriteFile(song, testsupport::BuildLongSong(110)));
    PrintRun run = Run(song + " " + out_ + " --piano");
    ASSERT_EQ(run.status, 0) << run.err;
    // Equal maps mean that no file was added, removed or rewritten during the run.
    EXPECT_EQ(folderTimes(), before);
    const int pages = run.json["pages"].asInt();
    EXPECT_GE(pages, 3);
    std::istringstream list(Shell("pdfimages -list " + out_));
    std::string line;
    std::set<std::string> pagesWithLogo;
    int logos = 0, others = 0;
    // The first two lines of the pdfimages list are the column titles and a dashed rule, not
    // images.
    std::getline(list, line);
    std::getline(list, line);
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height;
        fields >> page >> num >> type >> width >> height;
        // Other types, such as the soft mask that goes with a transparent image, are listed on
        // rows of their own and would inflate the counts.
        if (type != "image") continue;
        // The logo is recognised by its pixel size, so replacing logo.png with one of another size
        // means changing these numbers.
        const bool logo = width == "617" && height == "99";
        (logo ? logos : others) += 1;
        if (logo) pagesWithLogo.insert(page);
    }
    EXPECT_EQ(logos, pages);
    // Together the two counts prove one logo per page. With three pages, logos on pages 1, 1 and 2
    // would give the right total of 3 but only 2 distinct pages.
    EXPECT_EQ(static_cast<int>(pagesWithLogo.size()), pages);
    EXPECT_EQ(others, 0);
}

}  // namespace

namespace {

// Returns the name and clef of each reported track in report order, so comparisons check the order
// of the staves too. A report without "tracks" gives an empty list.
std::vector<std::pair<std::string, std::string>> StavesOf(const Json::Value& json) {
    std::vector<std::pair<std::string, std::string>> staves;
    for (const Json::Value& t : json["tracks"]) staves.emplace_back(t["name"].asString(), t["clef"].asString());
    return staves;
}

// The disk fills while the PDF is saved (a tiny ulimit -f): the PDF printed before keeps every
// byte and the message says why.
TEST_F(NxprintPagesTest, ASaveIntoAFullDiskKeepsThePreviousPdf) {
    const std::string song = DemoSong();
    ASSERT_EQ(Run(song + " " + out_).status, 0);
    const std::string before = ReadAll(out_);
    // In bash, ulimit -f 4 allows 4 blocks of 1024 bytes, or 4096 bytes. A PDF above 8000 bytes
    // makes sure that saving the same song again runs into that limit.
    ASSERT_GT(before.size(), 8000u);
    const std::string err = dir_ + "/err.txt";
    int status = -1;
    // Passing the limit raises SIGXFSZ, which would kill the process. The empty trap ignores it,
    // and an ignored signal stays ignored across exec, so the write fails with an error nxprint
    // can report. exec also makes the status nxprint's own.
    Capture("bash -c 'trap \"\" XFSZ; ulimit -f 4; exec " + std::string(NXPRINT_PATH) + " " + song + " " + out_ +
                "' 2>" + err,
            &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(ReadAll(err).find("nxprint: cannot write " + out_ + ": file too large"), std::string::npos)
        << ReadAll(err);
    EXPECT_EQ(ReadAll(out_), before);
    // A fourth entry would be a partial or temporary file left behind by the failed save.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // song, PDF, err.txt
}

}  // namespace

TEST_F(NxprintPagesTest, TwoHandsPrintAsPianoStavesOrAsAsked) {
    using Staves = std::vector<std::pair<std::string, std::string>>;
    const std::string song = dir_ + "/hands.mid";
    ASSERT_TRUE(testsupport::WriteFile(song, testsupport::BuildTwoHandSong({})));
    // With no options the right hand comes first and the band is left out. With --all the report
    // lists the left hand first and adds drums and bass. View mode 1 keeps the right hand alone.
    const struct {
        const char* options;
        Staves staves;
    } cases[] = {
        {"", {{"Right Hand", "treble"}, {"Left Hand", "bass"}}},
        {"--all", {{"Left Hand", "bass"}, {"Right Hand", "treble"}, {"Drums", "percussion"}, {"Bass", "bass"}}},
        {"--view-mode 1", {{"Right Hand", "treble"}}},
    };
    for (const auto& c : cases) {
        PrintRun run = Run(song + " " + out_ + " " + c.options);
        ASSERT_EQ(run.status, 0) << c.options << run.err;
        EXPECT_EQ(StavesOf(run.json), c.staves) << c.options;
        EXPECT_GE(run.json["pages"].asInt(), 1) << c.options;
    }
    // Each option is accepted alone in the cases above; the pair counts as a usage error, as does
    // a view mode of 20.
    EXPECT_EQ(Run(song + " " + out_ + " --all --view-mode 1").status, 2);
    EXPECT_EQ(Run(song + " " + out_ + " --view-mode 20").status, 2);
}

// The key control moves the song as the program's does: one track of both hands still prints on
// its two staves, in the key the shift gives.
TEST_F(NxprintPagesTest, KeyShiftPrintsTheSongInTheMovedKey) {
    using Staves = std::vector<std::pair<std::string, std::string>>;
    testsupport::TwoHandSong oneTrack;
    oneTrack.band = false;
    oneTrack.oneTrack = true;
    oneTrack.rightName = "Piano";
    const std::string song = dir_ + "/piano.mid";
    ASSERT_TRUE(testsupport::WriteFile(song, testsupport::BuildTwoHandSong(oneTrack)));
    // The reported key counts sharps as positive and flats as negative. From C, 3 semitones up is
    // E flat with three flats (-3), 5 down is G with one sharp (1), 2 up is D (2), and a full
    // octave returns to 0.
    const struct {
        const char* shift;
        int key;
    } cases[] = {{"3", -3}, {"-5", 1}, {"+2", 2}, {"12", 0}};
    for (const auto& c : cases) {
        PrintRun run = Run(song + " " + out_ + " --key " + c.shift);
        ASSERT_EQ(run.status, 0) << c.shift << run.err;
        EXPECT_EQ(run.json["key"].asInt(), c.key) << c.shift;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        EXPECT_EQ(StavesOf(run.json), (Staves{{"Piano", "treble"}, {"Piano", "bass"}})) << c.shift;
    }
    // The report mentions a key only when a shift was asked for.
    EXPECT_FALSE(Run(song + " " + out_).json.isMember("key"));
}

TEST_F(NxprintPagesTest, StaffTakesTheOtherClefWhenNearlyAllItsNotesLieBeyondMiddleC) {
    // A single melody below middle C prints in bass clef.
    testsupport::SmfBuilder b;
    b.Division(192);
    auto& t = b.Track().Name("Low Tune").Tempo(0, 500000);
    // Eight quarter notes of 192 ticks each, back to back, with pitches 48, 49, 50, 51, 52, 48,
    // 49, 50. All lie below middle C, which is 60.
    for (int i = 0; i < 8; ++i) t.NoteOn(0, 0, 48 + i % 5, 90).NoteOff(192, 0, 48 + i % 5);
    const std::string song = dir_ + "/low.mid";
    ASSERT_TRUE(testsupport::WriteFile(song, b.Build()));
    PrintRun run = Run(song + " " + out_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(StavesOf(run.json), (std::vector<std::pair<std::string, std::string>>{{"Low Tune", "bass"}}));
}

TEST_F(NxprintPagesTest, TwoHandFixturesPrintOnAGrandStaff) {
    using Staves = std::vector<std::pair<std::string, std::string>>;
    const std::string hands = testsupport::TestDataDir() + "/../fixtures/hands/";
    // One-track files report the same name for both staves, and an unnamed export reports empty
    // names. In hands_crossed.mid the right hand gets the bass clef, so the clef does not simply
    // follow the track name.
    const struct {
        const char* file;
        Staves staves;
        int measures;
    } cases[] = {
        {"hands_192.mid", {{"Right Hand", "treble"}, {"Left Hand", "bass"}}, 8},
        {"hands_480_one_channel.mid", {{"Right Hand", "treble"}, {"Left Hand", "bass"}}, 8},
        {"hands_480_one_track.mid", {{"Piano", "treble"}, {"Piano", "bass"}}, 8},
        {"piano_export.mid", {{"", "treble"}, {"", "bass"}}, 8},
        {"hands_middle_c.mid", {{"Solo-Right", "treble"}, {"Solo-Left", "bass"}}, 8},
        {"hands_crossed.mid", {{"Right Hand", "bass"}, {"Left Hand", "treble"}}, 1},
        {"one_track_chords.mid", {{"Piano", "treble"}, {"Piano", "bass"}}, 8},
        {"one_track_channels.mid", {{"Piano", "treble"}, {"Piano", "bass"}}, 8},
        {"band_piano.mid", {{"Piano RH RH", "treble"}, {"Piano LH", "bass"}}, 8},
    };
    for (const auto& c : cases) {
        PrintRun run = Run(hands + c.file + " " + out_);
        ASSERT_EQ(run.status, 0) << c.file << run.err;
        EXPECT_EQ(StavesOf(run.json), c.staves) << c.file;
        EXPECT_EQ(run.json["measures"].asInt(), c.measures) << c.file;
    }
    // The melody of a plain two-hand file is its right hand.
    PrintRun melody = Run(hands + "hands_middle_c.mid " + out_ + " --view-mode 1");
    ASSERT_EQ(melody.status, 0) << melody.err;
    EXPECT_EQ(StavesOf(melody.json), (Staves{{"Solo-Right", "treble"}}));
}

TEST_F(NxprintPagesTest, AllRefusesMoreNoteTracksThanStavesItCanPrint) {
    // The two sides of the limit: 32 note tracks print and 33 are refused.
    for (int count : {32, 33}) {
        testsupport::SmfBuilder b;
        b.Division(480);
        // This track holds no notes. The file with 32 parts thus has 33 tracks, and printing it
        // shows that the limit counts note tracks only.
        b.Track().Tempo(0, 500000);
        // The remainder by 9 keeps channels within 0 to 8, clear of channel 9, which General MIDI
        // reserves for percussion. Pitches run from 50 to at most 82.
        for (int t = 0; t < count; ++t)
            b.Track().Name("Part " + std::to_string(t)).NoteOn(0, t % 9, 50 + t, 90).NoteOff(480, t % 9, 50 + t);
        const std::string song = dir_ + "/parts.mid";
        ASSERT_TRUE(testsupport::WriteFile(song, b.Build()));
        // The accepted round leaves a PDF here, which would break the check that the refused round
        // writes none.
        fs::remove(out_);
        PrintRun run = Run(song + " " + out_ + " --all");
        if (count == 32) {
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.json["tracks"].size(), 32u);
        } else {
            // The arguments are valid and only the song is too large for them, hence status 1 and
            // not the usage status 2.
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("nxprint: will not print " + song + ": --all"), std::string::npos) << run.err;
            EXPECT_TRUE(run.out.empty());
            EXPECT_FALSE(fs::exists(out_));
        }
    }
}
