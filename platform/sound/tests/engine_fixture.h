// A started engine on the null back end over a temporary sound root holding the general
// SoundFont as "obfont.dat" and a map naming it as the "Halvorn_Volume" library.
#ifndef PLATFORM_SOUND_TESTS_ENGINE_FIXTURE_H
#define PLATFORM_SOUND_TESTS_ENGINE_FIXTURE_H

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sonteq.h"
#include "sonteq_test.h"

namespace soundtest {

std::u16string U16(const std::string& ascii);

// A fresh folder laid out as the program's sound root.
class SoundRoot {
public:
    SoundRoot();
    ~SoundRoot();
    const std::filesystem::path& Path() const { return root_; }
    std::filesystem::path GeneralDatabase() const { return root_ / "obfont.dat"; }
    std::filesystem::path MapDatabase() const { return root_ / "obmap.db"; }
    std::filesystem::path MappedSoundFont() const { return root_ / "Sound/Halvorn_Volume/Halvorn.sf2"; }
    void WriteText(const std::filesystem::path& path, const std::string& text) const;

private:
    std::filesystem::path root_;
};

int InitWith(const std::filesystem::path& database);

struct Message {
    int code, wParam, lParam;
};

// The log as JSON, and its parts.
Json::Value Log();
std::vector<Message> Messages();
std::vector<Message> MessagesWithCode(int code);
// Note-ons (velocity > 0) of the log: [ms, port, status, key, velocity].
std::vector<std::vector<int>> NoteOns(int port);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the song bytes as a file; the SQ_OpenMidiFile result.
    int OpenSong(const std::vector<uint8_t>& bytes);

    SoundRoot root_;
};

// 480 ticks a quarter, 4/4, 120 BPM then 60 BPM from measure 3; channel 0 program 40, volume
// 90, reverb 30 at tick 0; key 60 on every beat until 10000 ms, half a beat long.
std::vector<uint8_t> TempoChangeSong();
// Its four measures: ends at 2000, 4000, 8000 and 12000 ms.
std::vector<ScorePartInfo> TempoChangeMeasures();

}  // namespace soundtest

#endif
