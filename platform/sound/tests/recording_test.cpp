/*
 * Records the engine's output to WAV or MP3, turns WAV into MP3, and judges the results by length
 * and loudness. RecordNote makes the take; ReadWav or DecodeMp3 then turns a file into a Pcm, so
 * both formats are measured alike. The remaining tests cover refused input, unwritable targets and
 * recordings that end without a normal stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "sonteq_encode.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;

// Samples are interleaved, so length divides by channels and rate: 192000 / 2 / 48000 = 2 seconds.
// Rms is relative to full scale, 1.0 being the loudest. Both give 0 for an empty record, so a file
// that could not be read fails the length checks.
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
    double Seconds() const { return channels > 0 && rate > 0 ? double(samples.size()) / channels / rate : 0; }
    double Rms() const {
        double sum = 0;
        for (int16_t s : samples) sum += double(s) * s;
        return samples.empty() ? 0 : std::sqrt(sum / samples.size()) / 32768.0;
    }
};

// A canonical 44-byte-header WAV as the recorder writes it.
Pcm ReadWav(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm pcm;
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return pcm;
    // The top byte is widened to unsigned before its shift, because a byte promotes to int and
    // 0x80 or more would reach the sign bit.
    auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
    pcm.channels = bytes[22];
    pcm.rate = static_cast<int>(u32(24));
    const uint32_t dataBytes = u32(40);
    // The data size leaves out the 44 header bytes and the RIFF size leaves out its first 8, so
    // both match only after the recorder has filled in the final sizes.
    EXPECT_EQ(dataBytes + 44, bytes.size()) << "header completed";
    EXPECT_EQ(u32(4) + 8, bytes.size());
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) pcm.samples.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
    return pcm;
}

// Decodes with the mpg123 player, as CI installs it: raw 16-bit stereo samples.
Pcm DecodeMp3(const fs::path& path) {
    Pcm pcm;
    // The options force stereo at 48000, so the channels and rate set below describe this
    // command's output and say nothing about the MP3 itself. The quotes keep a path with spaces in
    // one piece.
    const std::string command = "mpg123 -q -s --stereo -r 48000 '" + path.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return pcm;
    int16_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, sizeof(int16_t), 4096, pipe)) > 0) pcm.samples.insert(pcm.samples.end(), buffer, buffer + got);
    pclose(pipe);
    pcm.channels = 2;
    pcm.rate = 48000;
    return pcm;
}

class RecordingTest : public EngineTest {
protected:
    // Two seconds of a held keyboard note while the recording runs.
    void RecordNote(const fs::path& path) {
        ASSERT_EQ(SQ_RecordStart(U16(path.string()).c_str(), 1), 0);
        // No note-off follows, so the chord is held for the whole take.
        for (uint8_t key : {48, 60, 64, 67}) {
            const uint8_t on[3] = {0x90, key, 127};
            SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
        }
        SQT_Advance(2000);
        SQ_RecordStop();
    }
};

TEST_F(RecordingTest, WavHoldsWhatWasPlayed) {
    const fs::path wav = root_.Path() / "take.wav";
    RecordNote(wav);
    Pcm pcm = ReadWav(wav);
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.rate, 48000);
    EXPECT_NEAR(pcm.Seconds(), 2.0, 0.01);
    EXPECT_GT(pcm.Rms(), 0.01);
}

TEST_F(RecordingTest, Mp3DecodesToTheSameLength) {
    // The upper-case extension checks that choosing MP3 does not depend on letter case.
    const fs::path mp3 = root_.Path() / "take.MP3";
    RecordNote(mp3);
    Pcm pcm = DecodeMp3(mp3);
    // MP3 stores whole frames of 1152 samples, 24 ms at 48000, and encoders add padding, hence a
    // wider tolerance than for WAV.
    EXPECT_NEAR(pcm.Seconds(), 2.0, 0.1);
    EXPECT_GT(pcm.Rms(), 0.01);
}

TEST_F(RecordingTest, EncoderTurnsTheWavIntoMp3) {
    const fs::path wav = root_.Path() / "take.wav";
    const fs::path mp3 = root_.Path() / "take.mp3";
    RecordNote(wav);
    ASSERT_EQ(SQ_EncodeMp3(U16(wav.string()).c_str(), U16(mp3.string()).c_str()), 0);
    Pcm pcm = DecodeMp3(mp3);
    EXPECT_NEAR(pcm.Seconds(), 2.0, 0.1);
    EXPECT_NEAR(pcm.Rms(), ReadWav(wav).Rms(), 0.01);
}

TEST_F(RecordingTest, EncoderRefusesWhatIsNoWav) {
    const fs::path text = root_.Path() / "notes.wav";
    // The RIFF and WAVE marks are in place, but no format or data chunk follows them.
    root_.WriteText(text, "RIFF0000WAVEnothing here");
    const fs::path mp3 = root_.Path() / "out.mp3";
    EXPECT_EQ(SQ_EncodeMp3(U16(text.string()).c_str(), U16(mp3.string()).c_str()), -1);
    // A refused input must not leave an output file behind.
    EXPECT_FALSE(fs::exists(mp3));
    EXPECT_EQ(SQ_EncodeMp3(U16((root_.Path() / "missing.wav").string()).c_str(), U16(mp3.string()).c_str()), -1);
}

TEST_F(RecordingTest, EncoderLeavesNoFileWhenItCannotWrite) {
    const fs::path wav = root_.Path() / "take.wav";
    RecordNote(wav);
    const fs::path missing = root_.Path() / "no/such/take.mp3";
    EXPECT_EQ(SQ_EncodeMp3(U16(wav.string()).c_str(), U16(missing.string()).c_str()), -1);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    const fs::path folder = root_.Path() / "folder.mp3";
    // A folder already stands at the target path. Encoding must fail, and cleaning up afterwards
    // must not remove the folder.
    fs::create_directory(folder);
    EXPECT_EQ(SQ_EncodeMp3(U16(wav.string()).c_str(), U16(folder.string()).c_str()), -1);
    EXPECT_TRUE(fs::is_directory(folder));
}

// A recording cut off before its header was completed still holds its samples.
TEST_F(RecordingTest, EncoderTakesTheSamplesOfAnUnfinishedHeader) {
    const fs::path wav = root_.Path() / "take.wav";
    RecordNote(wav);
    {
        // Opening for both reading and writing keeps the contents; output mode alone would empty
        // the file.
        std::fstream file(wav, std::ios::in | std::ios::out | std::ios::binary);
        const char zero[4] = {0, 0, 0, 0};
        // Zeroes the two size fields, at bytes 4 and 40, that ReadWav compares with the file
        // length.
        file.seekp(4);
        file.write(zero, 4);
        file.seekp(40);
        file.write(zero, 4);
    }
    const fs::path mp3 = root_.Path() / "take.mp3";
    ASSERT_EQ(SQ_EncodeMp3(U16(wav.string()).c_str(), U16(mp3.string()).c_str()), 0);
    // The header now claims no data, so the full two seconds can come only from the bytes that are
    // really there.
    EXPECT_NEAR(DecodeMp3(mp3).Seconds(), 2.0, 0.1);
}

TEST_F(RecordingTest, PathInAMissingFolderFails) {
    EXPECT_EQ(SQ_RecordStart(U16((root_.Path() / "no/such/take.wav").string()).c_str(), 1), -1);
    EXPECT_EQ(SQ_RecordStart(U16((root_.Path() / "no/such/take.mp3").string()).c_str(), 1), -1);
    SQ_RecordStop();
}

TEST_F(RecordingTest, StoppingWithoutRecordingIsHarmless) {
    SQ_RecordStop();
    SQ_RecordStop();
    EXPECT_GE(SQT_Advance(10), 0.0f);
}

TEST_F(RecordingTest, TerminateFinishesTheFile) {
    const fs::path wav = root_.Path() / "cut.wav";
    ASSERT_EQ(SQ_RecordStart(U16(wav.string()).c_str(), 1), 0);
    SQT_Advance(500);
    // SQ_RecordStop is left out on purpose: shutting down has to complete the header, which
    // ReadWav checks along with the length.
    SQ_CloseAudioDevice();
    SQ_Terminate();
    EXPECT_NEAR(ReadWav(wav).Seconds(), 0.5, 0.01);
}

}  // namespace
}  // namespace soundtest
