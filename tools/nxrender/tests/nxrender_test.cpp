/*
 * Tests the renderer from outside: each test runs the program as a separate process and judges its
 * exit status, error text, image and JSON records. Songs are built in code or read from test data,
 * and records written by one run can be fed back as the input of another. Everything a test writes
 * lives in its own temporary directory. Run overwrites the captured output there each time, so a
 * test has to read the error text before it runs the program again.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/hand_songs.h"
#include "tests/support/smf_builder.h"

namespace {

namespace fs = std::filesystem;

class NxrenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running at the same time do not share
        // files.
        dir = fs::temp_directory_path() /
              ("nxrender_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The shell splits the arguments at spaces, so one string can hold them all. Both output files
    // start empty on each call.
    int Run(const std::string& arguments) const {
        const std::string command = std::string(NXRENDER_PATH) + " " + arguments + " > " +
                                    (dir / "out.txt").string() + " 2> " + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        // -1 stands for a process that did not end by exiting; it matches none of the statuses the
        // tests expect (0, 1 and 2).
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path path = dir / name;
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path reaches Run.
        std::ofstream(path) << text;
        return path.string();
    }
    fs::path dir;
};

// Has no bounds check, unlike Ink: the caller must pass a point inside the image.
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// 0 for white up to 1 for black.
double Ink(const QImage& image, int x, int y) {
    // Points outside count as white, so a scan around a head may run over the edge of the image.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    return 1.0 - qGray(image.pixel(x, y)) / 255.0;
}

Json::Value ReadJson(const std::string& path) {
    Json::Value root;
    std::ifstream in(path);
    // A failed parse is not reported here; callers notice it through their own counts of lines,
    // heads or items.
    Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr);
    return root;
}

// Treble-clef keys E4 to F5: staff positions 2 (bottom line) to 10 (top line).
const std::map<int, int> kPositionOfKey = {{64, 2}, {65, 3}, {67, 4}, {69, 5}, {71, 6},
                                           {72, 7}, {74, 8}, {76, 9}, {77, 10}};

std::string WriteHeadSong(const std::string& path) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(480);
    song.Track().TimeSignature(0, 3, 2).Tempo(0, 500000);
    testsupport::TrackBuilder& piano = song.Track();
    piano.Name("Piano");
    // Times are relative to the previous event, so each note starts as the one before ends and the
    // heads stand side by side, not in a chord. Each key occurs once, which lets a head be traced
    // back to its position.
    for (const auto& [key, position] : kPositionOfKey) piano.NoteOn(0, 0, key, 90).NoteOff(480, 0, key);
    testsupport::WriteFile(path, song.Build());
    return path;
}

TEST_F(NxrenderTest, PaintsRecordsOfAJsonPage) {
    // The outer array holds the pages, the inner one the records of a page.
    std::string records = "[[";
    // Five lines at y 20, 30, 40, 50 and 60, from x 10 to 190.
    for (int k = 0; k < 5; ++k)
        records += "{\"kind\":2,\"x\":[10,190],\"y\":[" + std::to_string(20 + 10 * k) + "," +
                   std::to_string(20 + 10 * k) + "],\"lineWidth\":1,\"value\":5},";
    // This line and the ellipse after it lie below the last staff line at y 60, so the pixels
    // probed there belong to them alone.
    records += "{\"kind\":3,\"x\":[100,100],\"y\":[80,95],\"colour\":255},";
    records += "{\"kind\":5,\"x\":[150,160],\"y\":[80,90],\"colour\":255},";
    // Spans the whole image, so if this kind were filled, the spots expected to be light below
    // would turn dark.
    records += "{\"kind\":9,\"x\":[0,200],\"y\":[0,100]}]]";
    const std::string in = Write("page.json", records);
    const std::string out = (dir / "page.png").string();
    ASSERT_EQ(Run(in + " " + out + " --layout 200x100"), 0);
    QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 100);
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(Dark(image, 100, 20 + 10 * k)) << "staff line " << k;
    // Halfway between the lines at 20 and 30; the next point lies left of where the lines begin.
    EXPECT_FALSE(Dark(image, 100, 25));
    EXPECT_FALSE(Dark(image, 5, 20));
    // A colour without an alpha byte is 0x00RRGGBB for lines, and an ellipse of 255 is black.
    EXPECT_EQ(QColor(image.pixel(100, 88)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(image.pixel(155, 85)), QColor(Qt::black));
}

TEST_F(NxrenderTest, DrawsTheStaffLinesOfASongPage) {
    const std::string out = (dir / "song.png").string();
    const std::string records = (dir / "records.json").string();
    ASSERT_EQ(Run(std::string(TEST_DATA_DIR) + "/demo.mid " + out + " --page 1 --records " + records), 0);
    Json::Value root;
    std::ifstream in(records);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr));
    QImage image(QString::fromStdString(out));
    // The image must have exactly the size that the records give for the page.
    ASSERT_EQ(image.width(), root["page"]["width"].asInt());
    ASSERT_EQ(image.height(), root["page"]["height"].asInt());
    std::vector<int> rows;
    int x = 0;
    for (const Json::Value& item : root["page"]["items"]) {
        // Kind 2 with value 5 picks out staff lines; the first five make up one staff.
        if (item["kind"].asInt() != 2 || item["value"].asInt() != 5 || rows.size() == 5) continue;
        rows.push_back(item["y"][0].asInt());
        x = (item["x"][0].asInt() + item["x"][1].asInt()) / 2;
    }
    ASSERT_EQ(rows.size(), 5u);
    for (int y : rows) EXPECT_TRUE(Dark(image, x, y)) << "row " << y;
    // A row inside the first gap: lines at 100 and 114 give 108. It must be light, or a page
    // filled with black would pass the checks above.
    EXPECT_FALSE(Dark(image, x, (rows[0] + rows[1]) / 2 + 1));
}

// The engine's head records painted with the notation font: each head sits on its staff
// position and is about one line space tall, at small, middle and large line spaces.
TEST_F(NxrenderTest, NoteHeadsSitOnTheirPositionsAndSpanOneLineSpace) {
    const std::string song = WriteHeadSong((dir / "heads.mid").string());
    // The view height decides the line space; the differences between the lines are checked below,
    // before any head is measured.
    const struct {
        int lineSpace;
        int viewHeight;
    } sizes[] = {{8, 350}, {14, 560}, {24, 960}};
    for (const auto& size : sizes) {
        SCOPED_TRACE("line space " + std::to_string(size.lineSpace));
        const std::string view = "1262x" + std::to_string(size.viewHeight);
        const std::string records = (dir / "records.json").string();
        // The view is also passed as the maximum, because the maximum caps the line space; a cap
        // of 695, the default in PageRequest, lies below the tallest view of 960.
        ASSERT_EQ(Run(song + " " + (dir / "page.png").string() + " --layout " + view + " --max " + view +
                      " --records " + records),
                  0);
        const Json::Value page = ReadJson(records)["page"];
        std::vector<int> lines;
        Json::Value heads(Json::arrayValue);
        for (const Json::Value& item : page["items"]) {
            if (item["kind"].asInt() == 2 && item["value"].asInt() == 5 && lines.size() < 5)
                lines.push_back(item["y"][0].asInt());
            // For a head, id2 is matched against the MIDI key, which leads to its staff position.
            if (item["kind"].asInt() == 0 && item["value"].asInt() == 0 && kPositionOfKey.count(item["id2"].asInt()))
                heads.append(item);
        }
        ASSERT_EQ(lines.size(), 5u);
        for (size_t k = 1; k < lines.size(); ++k) ASSERT_EQ(lines[k] - lines[k - 1], size.lineSpace);
        ASSERT_EQ(heads.size(), kPositionOfKey.size());

        // Only the heads are painted, so stems and staff lines add no ink.
        Json::Value pages(Json::arrayValue);
        // Wrapped once more because the input is an array of pages, here a single one.
        pages.append(heads);
        const std::string headPage = Write("heads.json", Json::writeString(Json::StreamWriterBuilder(), pages));
        const std::string image = (dir / "heads.png").string();
        // Uses the same view size, so record coordinates and image pixels still agree.
        ASSERT_EQ(Run(headPage + " " + image + " --layout " + view), 0);
        const QImage painted(QString::fromStdString(image));
        ASSERT_FALSE(painted.isNull());

        const int ls = size.lineSpace;
        for (const Json::Value& head : heads) {
            // Key 77 has position 10, eight steps above the bottom line: with a line space of 14
            // and that line at y 200, its y is 200 - 8 * 7 = 144, the top line.
            const int position = kPositionOfKey.at(head["id2"].asInt());
            // The engine's y of the position, half a line space per step up from the bottom line.
            const double positionY = lines[4] - (position - 2) * ls / 2.0;
            const int x0 = head["x"][0].asInt();
            double inkHeight = 0, weightedY = 0;
            // Looks one line space up and down from the expected centre, so a head that is too
            // tall or out of place still shows in the sums.
            for (int y = static_cast<int>(positionY) - ls; y <= static_cast<int>(positionY) + ls; ++y) {
                double row = 0;
                // Only the darkest pixel of a row counts, so the sum over the rows is a height and
                // not an area; a half-covered edge row adds about 0.5.
                for (int x = x0; x < x0 + 2 * ls; ++x) row = std::max(row, Ink(painted, x, y));
                inkHeight += row;
                // Weighted by the middle of the pixel row: full rows 10 to 13 sum to 48, and 48 /
                // 4 puts the centre at 12.
                weightedY += row * (y + 0.5);
            }
            // Also guards the division below.
            ASSERT_GT(inkHeight, 0) << "position " << position;
            EXPECT_NEAR(weightedY / inkHeight, positionY, 1.0) << "position " << position;
            // At a line space of 14 the height must lie between 12.6 and 16.8 pixels.
            EXPECT_GE(inkHeight, 0.9 * ls) << "position " << position;
            EXPECT_LE(inkHeight, 1.2 * ls) << "position " << position;
        }
    }
}

// A RAP1 track that is the only track on the lowest channel becomes the melody and still
// draws its own syllables under its staff.
TEST_F(NxrenderTest, RapTrackDrawsItsLyricsUnderItsStaff) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(480);
    song.Track().Name("Rap").Tempo(0, 500000).TimeSignature(0, 4, 2);
    testsupport::TrackBuilder& rap = song.Track().Name("RAP1");
    // Each syllable comes at the same tick as its note. Three quarters make 1440 ticks, the length
    // of the piano note in the next track.
    for (const char* syllable : {"yo ", "we ", "roll "}) rap.Lyric(0, syllable).NoteOn(0, 0, 67, 90).NoteOff(480, 0, 67);
    song.Track().Name("Piano").NoteOn(0, 1, 55, 90).NoteOff(1440, 1, 55);
    const std::string path = (dir / "rap.mid").string();
    ASSERT_TRUE(testsupport::WriteFile(path, song.Build()));
    const std::string records = (dir / "records.json").string();
    // With a single track shown, the first five staff lines found are those of its staff.
    ASSERT_EQ(Run(path + " " + (dir / "page.png").string() + " --tracks 0 --records " + records), 0);
    std::vector<int> lines;
    std::map<std::string, int> syllableY;
    const Json::Value page = ReadJson(records)["page"];
    for (const Json::Value& item : page["items"]) {
        if (item["kind"].asInt() == 2 && item["value"].asInt() == 5 && lines.size() < 5)
            lines.push_back(item["y"][0].asInt());
        if (item["kind"].asInt() != 1) continue;
        std::string text;
        // Text is stored as an array of character codes; the syllables here are plain ASCII, so
        // each code fits a char.
        for (const Json::Value& unit : item["text"]) text.push_back(static_cast<char>(unit.asInt()));
        syllableY[text] = item["y"][0].asInt();
    }
    ASSERT_EQ(lines.size(), 5u);
    // The song has a space after each syllable, while the drawn text is expected without it.
    for (const char* syllable : {"yo", "we", "roll"}) {
        ASSERT_EQ(syllableY.count(syllable), 1u) << syllable;
        // y grows downwards, so a value above that of the last line means below the staff.
        EXPECT_GT(syllableY[syllable], lines[4]) << syllable;
    }
}

// Every screen and print page of the hand-made songs paints; past the last page the tool
// says there is no such page.
TEST_F(NxrenderTest, PaintsEveryPageOfTheHandMadeSongs) {
    // Stops the page loop if the tool never refuses a page; the last check then fails, so each
    // song here must have fewer than 20 pages.
    constexpr int kPageLimit = 20;
    for (const testsupport::HandSong& song : testsupport::BuildHandSongs()) {
        const std::string path = (dir / (song.name + ".mid")).string();
        ASSERT_TRUE(testsupport::WriteFile(path, song.bytes));
        std::string tracks;
        // Tracks 0 and 2 give " --tracks 0,2"; an empty list leaves the option out, and the tool
        // picks the default tracks.
        for (int index : song.tracks) tracks += (tracks.empty() ? " --tracks " : ",") + std::to_string(index);
        for (const std::string mode : {"", " --print"}) {
            SCOPED_TRACE(song.name + mode);
            int pages = 0;
            for (int page = 1; page <= kPageLimit; ++page) {
                const std::string image = (dir / "page.png").string();
                const int status = Run(path + " " + image + " --page " + std::to_string(page) + tracks + mode);
                // The number of pages is not known beforehand: the first refused page ends the
                // loop, and it must be refused for being missing, not for another failure.
                if (status != 0) {
                    EXPECT_EQ(status, 1);
                    std::ifstream err(dir / "err.txt");
                    const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
                    EXPECT_NE(message.find("no "), std::string::npos) << message;
                    break;
                }
                const QImage painted(QString::fromStdString(image));
                ASSERT_FALSE(painted.isNull());
                int dark = 0;
                // Looks at every second pixel both ways, a quarter of the image, which is enough
                // to tell a painted page from a blank one.
                for (int y = 0; y < painted.height(); y += 2)
                    for (int x = 0; x < painted.width(); x += 2) dark += Dark(painted, x, y) ? 1 : 0;
                EXPECT_GT(dark, 0) << "page " << page;
                ++pages;
            }
            // A refusal of page 1 also ends the loop quietly, so this is what catches a song that
            // shows nothing.
            EXPECT_GE(pages, 1);
            EXPECT_LT(pages, kPageLimit);
        }
    }
}

TEST_F(NxrenderTest, BadInputFailsWithAMessage) {
    const struct {
        std::string arguments;
        // 2 for arguments that are refused, 1 for input that is missing or unusable. The test
        // never creates a.json, so a 2 also shows that the arguments are checked before the input
        // is opened.
        int status;
    } cases[] = {
        {"", 2},
        {"a.json", 2},
        {"a.json b.png --page 0", 2},
        {"a.json b.png --layout 10", 2},
        {"a.json b.png --bogus", 2},
        {"a.json b.png --tracks 1,x", 2},
        {"a.json b.png --max 0x10", 2},
        {(dir / "missing.mid").string() + " " + (dir / "b.png").string(), 1},
        {Write("bad.json", "[[{\"kind\":\"x\"}]]") + " " + (dir / "b.png").string(), 1},
        {Write("empty.json", "[]") + " " + (dir / "b.png").string(), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), c.status) << c.arguments;
        std::ifstream err(dir / "err.txt");
        const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find("nxrender"), std::string::npos) << c.arguments;
    }
    // The three cases with status 1 name this output; none of them may leave an image behind.
    EXPECT_FALSE(fs::exists(dir / "b.png"));
}

// One quarter note: the song ends before the middle of its only measure.
std::string WriteOneNoteSong(const std::string& path) {
    testsupport::SmfBuilder song;
    song.Format(1).Division(480);
    // Without a time signature a MIDI file counts as 4/4: the measure has 1920 ticks and its
    // middle is at 960, while the note ends at 480.
    song.Track().Tempo(0, 500000);
    song.Track().Name("Piano").NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    testsupport::WriteFile(path, song.Build());
    return path;
}

TEST_F(NxrenderTest, AShortSongHasAFirstScreenPage) {
    const std::string song = WriteOneNoteSong((dir / "short.mid").string());
    const std::string records = (dir / "records.json").string();
    ASSERT_EQ(Run(song + " " + (dir / "short.png").string() + " --records " + records), 0);
    const Json::Value root = ReadJson(records);
    // DrawSongPage takes a negative time as a missing page, so the time of a drawn page is 0 or
    // more.
    EXPECT_GE(root["page"]["time"].asInt(), 0);
    EXPECT_GT(root["page"]["items"].size(), 0u);
}

// Binary mode keeps the bytes as they are, so a song can be compared exactly before and after a
// run.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An output that names the input (itself, or through a link) is refused before anything is written.
TEST_F(NxrenderTest, AnOutputThatIsTheInputIsRefused) {
    const std::string song = WriteOneNoteSong((dir / "song.mid").string());
    // The link has another name and extension, so comparing the path texts would not reveal that
    // it is the input.
    fs::create_symlink(song, dir / "link.png");
    const std::string before = ReadAll(song);
    // In the last case the image path is fine and only the records path clashes, so the refusal
    // has to cover both outputs.
    const std::string cases[] = {song + " " + song, song + " " + (dir / "link.png").string(),
                                 song + " " + (dir / "ok.png").string() + " --records " + song};
    for (const std::string& arguments : cases) {
        EXPECT_EQ(Run(arguments), 1) << arguments;
        EXPECT_NE(ReadAll(dir / "err.txt").find("it is the input file"), std::string::npos) << arguments;
        EXPECT_EQ(ReadAll(song), before) << arguments;
    }
    // The image must be missing too, which shows that the records path was checked before the
    // image was written.
    EXPECT_FALSE(fs::exists(dir / "ok.png"));
}

TEST_F(NxrenderTest, AnUnwritableOutputSaysWhy) {
    const std::string song = WriteOneNoteSong((dir / "song.mid").string());
    // The directory "no" is never created, so the song loads but the image cannot be opened for
    // writing.
    EXPECT_EQ(Run(song + " " + (dir / "no" / "page.png").string()), 1);
    EXPECT_NE(ReadAll(dir / "err.txt").find("page.png: no such file or directory"), std::string::npos)
        << ReadAll(dir / "err.txt");
}

}  // namespace
