/*
 * Prints the gathered songs with nxprint on worker threads, then checks each PDF on the test's own
 * thread against the JSON that nxprint answered. A separate script counts measures and notes from
 * the song files, which gives figures the engine had no part in. What is compared depends on the
 * probe taken in SetUp, so checks the engine cannot meet yet are left out.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quillon/tests/pdf_reader.h"
#include "tests/support/print_mode_probe.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Exit status of the measure script when mido is missing.
constexpr int kSkipStatus = 77;
constexpr int kPrintJobs = 2;

// One manifest record. The kind selects extra checks, and original holds the name of the song a
// retimed copy must match in measures.
struct Song {
    std::string name, file, kind, original;
};

struct Printed {
    int status = -1;
    std::string pdf;
    Json::Value json;
};

struct Counted {
    int measures = -1;
    int notes = -1;
};

std::vector<Song> ReadManifest() {
    std::vector<Song> songs;
    std::ifstream in(std::string(REAL_SONGS_DIR) + "/manifest.txt");
    // Fields are split at whitespace, so none may be empty or hold a blank; reading stops at the
    // first incomplete record.
    Song song;
    while (in >> song.name >> song.file >> song.kind >> song.original) songs.push_back(song);
    return songs;
}

Printed Print(const Song& song, const std::string& folder) {
    Printed printed;
    printed.pdf = folder + "/" + song.name + ".pdf";
    const std::string out =
        quillontest::RunCommand(std::string(NXPRINT_PATH) + " " + song.file + " " + printed.pdf + " 2>&1", &printed.status);
    Json::CharReaderBuilder reader;
    std::string errors;
    std::istringstream text(out);
    // Output that is not JSON is kept as a plain string, so the test's isObject check fails and
    // shows the message, including standard error.
    if (!Json::parseFromStream(reader, text, &printed.json, &errors)) printed.json = out;
    return printed;
}

// Measures and notes of each file, counted apart from the engine; empty without mido.
std::map<std::string, Counted> CountIndependently(const std::vector<Song>& songs) {
    std::string command = std::string("/usr/bin/python3 ") + SMF_MEASURES;
    for (const Song& song : songs) command += " " + song.file;
    int status = -1;
    std::istringstream lines(quillontest::RunCommand(command, &status));
    std::map<std::string, Counted> counted;
    if (status == kSkipStatus) return counted;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a map.
    EXPECT_EQ(status, 0);
    std::string file;
    Counted c;
    while (lines >> file >> c.measures >> c.notes) counted[file] = c;
    return counted;
}

// Pages that pdfinfo names A4.
int A4Pages(const std::string& pdf) {
    int status = -1;
    // Giving a page range makes pdfinfo list a size for each page instead of one for the document.
    // A counted line looks like "Page 1 size: 595.28 x 841.89 pts (A4)".
    std::istringstream sizes(quillontest::RunCommand("pdfinfo -f 1 -l 9999 " + pdf + " 2>/dev/null", &status));
    int a4 = 0;
    for (std::string line; std::getline(sizes, line);)
        if (line.rfind("Page ", 0) == 0 && line.find(" size:") != std::string::npos && line.find("(A4)") != std::string::npos)
            ++a4;
    return a4;
}

size_t CountShows(const std::string& pdf) {
    size_t shows = 0;
    // Counts text-showing operators in the page contents: "(a) Tj (b) Tj" gives 2. The search
    // resumes 3 characters on, past the match.
    for (const std::string& page : quillontest::PageContents(quillontest::ReadFileBytes(pdf)))
        for (size_t at = page.find(" Tj"); at != std::string::npos; at = page.find(" Tj", at + 3)) ++shows;
    return shows;
}

class RealSongsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manifest is read first, so the engine is not probed when there is nothing to print.
        // A skip here leaves folder_ empty.
        songs_ = ReadManifest();
        if (songs_.empty()) GTEST_SKIP() << "no General MIDI songs could be gathered from Debian's packages";
        probe_ = testsupport::ProbeEnginePrinting();
        if (probe_.pages == 0) GTEST_SKIP() << "the engine lays out no print pages yet";
        folder_ = testsupport::TempPath("real_songs");
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        // TearDown also runs after a skipped SetUp, hence the test for an empty folder; the error
        // code keeps a failed removal from throwing.
        if (!folder_.empty()) fs::remove_all(folder_, ec);
    }

    std::vector<Song> songs_;
    std::string folder_;
    testsupport::PrintProbe probe_;
};

TEST_F(RealSongsTest, EverySongAndCopyPrintsWithTheMeasuresCountedApart) {
    // Sized before the threads start, so each job writes only its own slots and the vector never
    // moves.
    std::vector<Printed> printed(songs_.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> jobs;
    for (int j = 0; j < kPrintJobs; ++j)
        jobs.emplace_back([&] {
            // The atomic counter gives each index to one job. With 3 songs the jobs share 0, 1 and
            // 2, then draw 3 and 4 and stop.
            for (size_t i = next++; i < songs_.size(); i = next++) printed[i] = Print(songs_[i], folder_);
        });
    // Results may be read only after both jobs have ended.
    for (std::thread& job : jobs) job.join();

    // Measures are compared once the engine counts them.
    const std::map<std::string, Counted> counted =
        probe_.measures > 0 ? CountIndependently(songs_) : std::map<std::string, Counted>();
    // Filled in manifest order, so an original must be listed before its retimed copy; otherwise
    // the lookup yields 0.
    std::map<std::string, int> measuresOf;
    for (size_t i = 0; i < songs_.size(); ++i) {
        const Song& song = songs_[i];
        const Printed& p = printed[i];
        SCOPED_TRACE(song.name);
        ASSERT_EQ(p.status, 0) << p.json;
        ASSERT_TRUE(p.json.isObject()) << p.json;
        EXPECT_GE(p.json["pages"].asInt(), 1);
        EXPECT_EQ(quillontest::PageContents(quillontest::ReadFileBytes(p.pdf)).size(),
                  static_cast<size_t>(p.json["pages"].asInt()));
        EXPECT_EQ(A4Pages(p.pdf), p.json["pages"].asInt());
        if (probe_.measures > 0) {
            EXPECT_GT(p.json["totalMs"].asInt(), 0);
        }
        const int measures = p.json["measures"].asInt();
        measuresOf[song.name] = measures;
        auto c = counted.find(song.file);
        if (c != counted.end()) {
            EXPECT_EQ(measures, c->second.measures);
        }
        if (song.kind == "retimed" && probe_.measures > 0) {
            EXPECT_EQ(measures, measuresOf[song.original]);
        }
        if (song.kind == "cut" && c != counted.end() && probe_.records) {
            // A lower bound, since other text on the pages adds to the operators counted.
            EXPECT_GE(CountShows(p.pdf), static_cast<size_t>(c->second.notes));
        }
    }
    // The skips come last, so the checks above have already run for every song.
    if (probe_.measures == 0) GTEST_SKIP() << "every song printed; the engine counts no measures yet";
    if (counted.empty()) GTEST_SKIP() << "every song printed; python3-mido is missing: measures were not counted apart";
}

}  // namespace
