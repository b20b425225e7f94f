/*
 * Builds the surroundings the engine tests run in and turns the engine's log into values they can
 * compare. A temporary folder is filled first, then the engine is started on it with the null back
 * end, a sound library and an output device, and the log is cleared so a test sees only its own
 * events. Teardown undoes this in reverse. The song and the measure list describe the same music,
 * so their times have to be changed together.
 */
#include "engine_fixture.h"

#include <unistd.h>

#include <fstream>

#include "tests/support/smf_builder.h"

namespace soundtest {

namespace fs = std::filesystem;

// Widens char by char, which is correct for ASCII only; UTF-8 sequences would come out as separate
// units.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

SoundRoot::SoundRoot() {
    std::string pattern = (fs::temp_directory_path() / "sonteq-root-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    root_ = mkdtemp(buffer.data());
    // root_ must be set by now, since the path helpers build on it. Links spare each test a copy
    // of the SoundFont.
    fs::create_symlink(GENERAL_SOUNDFONT, GeneralDatabase());
    fs::create_directories(MappedSoundFont().parent_path());
    fs::create_symlink(GENERAL_SOUNDFONT, MappedSoundFont());
    WriteText(MapDatabase(), "# library = SoundFont below the sound root\nHalvorn_Volume = Sound/Halvorn_Volume/Halvorn.sf2\n");
}

SoundRoot::~SoundRoot() {
    std::error_code ec;
    // Removes the links, not the SoundFont they point to. The error code keeps the destructor from
    // throwing.
    fs::remove_all(root_, ec);
}

void SoundRoot::WriteText(const fs::path& path, const std::string& text) const {
    std::error_code ec;
    // Writing through an existing link would overwrite the shared SoundFont itself, so the old
    // entry is removed first.
    fs::remove(path, ec);
    std::ofstream(path, std::ios::binary) << text;
}

int InitWith(const fs::path& database) {
    // The database path must be known before SQ_Init loads from it.
    SQ_SetDbFile(U16(database.string()).c_str());
    SoundEngineConfig config{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
    return SQ_Init(&config);
}

Json::Value Log() {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::string text = SQT_Log();
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    return root;
}

std::vector<Message> Messages() {
    std::vector<Message> out;
    // The named copy keeps the JSON alive while the loop walks a reference into it.
    const Json::Value log = Log();
    for (const Json::Value& m : log["messages"]) out.push_back({m[0].asInt(), m[1].asInt(), m[2].asInt()});
    return out;
}

std::vector<Message> MessagesWithCode(int code) {
    std::vector<Message> out;
    for (const Message& m : Messages())
        if (m.code == code) out.push_back(m);
    return out;
}

std::vector<std::vector<int>> NoteOns(int port) {
    std::vector<std::vector<int>> out;
    const Json::Value log = Log();
    for (const Json::Value& e : log["events"]) {
        // Masking with 0xF0 drops the channel, so 0x93 counts as a note-on. Velocity 0 is MIDI's
        // other form of note-off and is skipped.
        if (e[1].asInt() != port || (e[2].asInt() & 0xF0) != 0x90 || e[4].asInt() == 0) continue;
        out.push_back({e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt(), e[4].asInt()});
    }
    return out;
}

void EngineTest::SetUp() {
    // Chosen before the engine starts, so no real sound device is needed.
    SQT_UseNullBackend();
    ASSERT_EQ(InitWith(root_.GeneralDatabase()), 0);
    ASSERT_EQ(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
    ASSERT_EQ(SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1), 0);
    // Levels are measured as the synths make them; the effects tests switch the reverb back on.
    SQ_FxSetBypass(2, 1);
    SQT_ClearLog();
}

void EngineTest::TearDown() {
    // The device is closed while the engine still exists.
    SQ_CloseAudioDevice();
    SQ_Terminate();
    SQT_ClearLog();
}

int EngineTest::OpenSong(const std::vector<uint8_t>& bytes) {
    std::string path = (root_.Path() / "song.mid").string();
    testsupport::WriteFile(path, bytes);
    return SQ_OpenMidiFile(U16(path).c_str(), 0, 0);
}

std::vector<uint8_t> TempoChangeSong() {
    testsupport::SmfBuilder song;
    song.Division(480);
    // 3840 ticks are 8 quarters of 480, so the slower tempo begins at 4000 ms, exactly on the
    // third measure.
    song.Track().TimeSignature(0, 4, 2).Tempo(0, 500000).Tempo(3840, 1000000);
    auto& notes = song.Track().Program(0, 0, 40).Control(0, 0, 7, 90).Control(0, 0, 91, 30);
    // 8 beats at 120 BPM, then 6 at 60 BPM: the last starts at 9000 ms.
    for (int beat = 0; beat < 14; ++beat) notes.NoteOn(beat == 0 ? 0 : 240, 0, 60, 100).NoteOff(240, 0, 60);
    return song.Build();
}

std::vector<ScorePartInfo> TempoChangeMeasures() {
    std::vector<ScorePartInfo> measures(4);
    // Four beats last 2000 ms at 120 BPM and 4000 ms at 60 BPM. The notes end inside the last
    // measure, which still runs its full length to 12000.
    const int32_t bounds[][2] = {{0, 2000}, {2000, 4000}, {4000, 8000}, {8000, 12000}};
    for (size_t i = 0; i < measures.size(); ++i) {
        measures[i].startTime = bounds[i][0];
        measures[i].endTime = bounds[i][1];
        measures[i].lengthTicks = 1920;
        measures[i].beatsPerMeasure = 4;
        measures[i].beatUnit = 4;
    }
    return measures;
}

}  // namespace soundtest
