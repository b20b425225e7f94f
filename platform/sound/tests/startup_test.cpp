/*
 * Starts and stops the engine under good, damaged and absent sound databases and checks what each
 * call returns. SoundRoot supplies an installed folder that a test may damage before InitWith
 * opens it. Further tests walk the loaded instrument records, call the interface while no engine
 * exists, and follow the device type through closing and reopening.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine_fixture.h"

namespace soundtest {
namespace {

namespace fs = std::filesystem;

// The prepare step may damage the given root before it returns the database path to open.
struct DatabaseCase {
    const char* name;
    std::function<fs::path(const SoundRoot&)> prepare;
    int expected;
};

TEST(SoundEngineStart, InitReportsTheDatabaseState) {
    // The expected codes separate two failures: -3 for a file that is absent or not accepted by
    // path, -2 for one that is there but cannot be used.
    const DatabaseCase cases[] = {
        {"no database", [](const SoundRoot& r) { return r.Path() / "absent.dat"; }, -3},
        {"general SoundFont", [](const SoundRoot& r) { return r.GeneralDatabase(); }, 0},
        {"text file as SoundFont",
         [](const SoundRoot& r) {
             r.WriteText(r.GeneralDatabase(), "not a SoundFont\n");
             return r.GeneralDatabase();
         },
         -2},
        {"map of the installed library", [](const SoundRoot& r) { return r.MapDatabase(); }, 0},
        {"map naming a missing SoundFont",
         [](const SoundRoot& r) {
             fs::remove(r.MappedSoundFont());
             return r.MapDatabase();
         },
         -3},
        {"map naming a damaged SoundFont",
         [](const SoundRoot& r) {
             r.WriteText(r.MappedSoundFont(), "half a download");
             return r.MapDatabase();
         },
         -2},
        {"map path leaving the sound root",
         [](const SoundRoot& r) {
             r.WriteText(r.MapDatabase(), "Halvorn_Volume = ../outside.sf2\n");
             // Puts a real SoundFont where the map points, outside the root. Following the path
             // would then give 0, so -3 shows that the path itself was refused.
             fs::copy_file(r.Path() / "Sound/Halvorn_Volume/Halvorn.sf2", r.Path().parent_path() / "outside.sf2",
                           fs::copy_options::overwrite_existing);
             return r.MapDatabase();
         },
         -3},
        {"damaged map", [](const SoundRoot& r) {
             // The length 9 counts two control bytes and seven letters. The second escape ends at
             // the g, which is no hex digit.
             r.WriteText(r.MapDatabase(), std::string("\x01\x02garbage", 9));
             return r.MapDatabase();
         },
         -2},
    };
    for (const DatabaseCase& c : cases) {
        // A fresh root for each case keeps one case's damage out of the next.
        SoundRoot root;
        fs::path database = c.prepare(root);
        EXPECT_EQ(InitWith(database), c.expected) << c.name;
        SQ_Terminate();
        std::error_code ec;
        // The copied SoundFont lies beside the root, not in it, so it is removed separately. The
        // error code form does not throw in the cases that never made it.
        fs::remove(root.Path().parent_path() / "outside.sf2", ec);
    }
}

TEST(SoundEngineStart, MappedLibraryLoadsItsInstruments) {
    SoundRoot root;
    ASSERT_EQ(InitWith(root.MapDatabase()), 0);
    EXPECT_LT(SQ_LoadSoundLib(u"No_Such_Library"), 0);
    ASSERT_EQ(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
    int count = 0;
    SoundLibInstrument* records = SQ_GetSoundLibInfo(&count);
    ASSERT_NE(records, nullptr);
    EXPECT_GT(count, 100);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(records);
    bool standardKit = false;
    bool piano = false;
    for (int i = 0; i < count; ++i) {
        // Steps by a fixed 3256 bytes instead of sizeof, so record 2 is read at byte 6512. This
        // pins the record size that callers rely on: an array with another spacing would be read
        // at the wrong places.
        const auto* record = reinterpret_cast<const SoundLibInstrument*>(bytes + 3256 * i);
        EXPECT_NE(record->name[0], u'\0') << i;
        EXPECT_TRUE(record->drumKit == 0 || record->drumKit == 1);
        EXPECT_TRUE(record->program >= 0 && record->program < 128);
        // Drum kits and melodic instruments share bank and program numbers; drumKit alone tells
        // the standard kit from the piano.
        if (record->bank == 0 && record->program == 0 && record->drumKit == 1) standardKit = true;
        if (record->bank == 0 && record->program == 0 && record->drumKit == 0) piano = true;
    }
    EXPECT_TRUE(standardKit);
    EXPECT_TRUE(piano);
    SQ_Terminate();
}

TEST(SoundEngineStart, HighQualityLibraryIsInstalledOnlyWhileItsSoundFontIsValid) {
    SoundRoot root;
    std::u16string folder = U16(root.Path().string());
    EXPECT_EQ(SQ_IsSoundInstalled(0, folder.c_str()), 1);
    // The file still exists but no longer holds a SoundFont, so finding it by name is not enough.
    root.WriteText(root.MappedSoundFont(), "truncated");
    EXPECT_EQ(SQ_IsSoundInstalled(0, folder.c_str()), 0);
    fs::remove(root.MappedSoundFont());
    EXPECT_EQ(SQ_IsSoundInstalled(0, folder.c_str()), 0);
    EXPECT_EQ(SQ_IsSoundInstalled(0, u"/no/such/folder"), 0);
}

void CallEverything() {
    // Starts at -1 so that the 0 expected below proves the call wrote it.
    int count = -1;
    uint8_t note[3] = {0x90, 60, 100};
    MetronomeInfo metronome{};
    ScorePartInfo measure{};
    EXPECT_EQ(SQ_GetSoundLibInfo(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_LT(SQ_LoadSoundLib(u"Halvorn_Volume"), 0);
    EXPECT_NE(SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1), 0);
    EXPECT_NE(SQ_GetAudioDevice(), -1);
    EXPECT_EQ(SQ_IsAsioInstalled(), 0);
    SQ_CloseAudioDevice();
    SQ_SetChannelVolume(90, 0, 0);
    // The volume of 90 set just before is dropped, since no engine holds it.
    EXPECT_EQ(SQ_GetChannelVolume(0, 0), 0);
    SQ_SetChannelFxLevel(2, 30, 0, 0);
    SQ_SetChannelMute(1, 0, 0);
    EXPECT_EQ(SQ_GetChannelMute(0, 0), 0);
    SQ_SetChannelProgram(1, 0, 1, 15, 128);
    SQ_SetMasterVolume(64);
    EXPECT_EQ(SQ_GetSpeakerVolume(), 100);
    SQ_SetSpeakerVolume(50);
    SQ_SetRealtimeVolume(1.0f);
    // The result is dereferenced at once, so even without an engine it must point to a record.
    EXPECT_EQ(SQ_GetMidInfo()->portCount, 0);
    SQ_MidiOutShortMsg(note, 128);
    SQ_MidiOutShortMsg(nullptr, 128);
    EXPECT_EQ(SQ_OpenMidiFile(u"/no/song.mid", 0, 0), -1);
    SQ_SetScorePartInfo(&measure, 1);
    SQ_Play();
    SQ_Seek(1000);
    SQ_Pause(0);
    SQ_SetBpmDelta(10);
    SQ_SetKeyShift(2);
    EXPECT_EQ(SQ_GetCurBpm(), 0);
    SQ_GetMetronomeInfo(&metronome);
    SQ_SetMetronomeInfo(&metronome);
    SQ_CloseMidiFile(0);
    EXPECT_EQ(SQ_RecordStart(u"/tmp/x.mp3", 1), -1);
    SQ_RecordStop();
    EXPECT_EQ(SQ_FxGetParamNum(0), -1);
    SQ_NotifyMidiInMsg(2, 0);
    // With no engine, advancing time yields exact silence.
    EXPECT_EQ(SQT_Advance(100), 0.0f);
    SQT_WaitIdle();
    SQ_Terminate();
}

TEST(SoundEngineStart, EveryCallIsHarmlessBeforeInitAndAfterTerminate) {
    SQT_UseNullBackend();
    // Terminating before any start must do nothing.
    SQ_Terminate();
    CallEverything();
    SoundRoot root;
    ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
    SQ_Terminate();
    // The second pass expects the same answers, so nothing of the ended engine may show through.
    CallEverything();
}

TEST(SoundEngineStart, DeviceTypesFollowTheOpenType) {
    SoundRoot root;
    SQT_UseNullBackend();
    ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
    EXPECT_EQ(SQ_SetAudioDevice(SQ_DEVICE_WASAPI, 0, 2, -1, -1), 0);
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_WASAPI);
    SQ_CloseAudioDevice();
    // Reopening names no type and must bring back WASAPI, the one closed just before.
    EXPECT_EQ(SQ_SetAudioDevice(SQ_DEVICE_REOPEN, 0, 2, 0, -1), 0);
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_WASAPI);
    EXPECT_NE(SQ_SetAudioDevice(SQ_DEVICE_ASIO, 0, 2, -1, -1), 0);
    // Opening MME must still work after ASIO was refused.
    EXPECT_EQ(SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1), 0);
    EXPECT_EQ(SQ_GetAudioDevice(), SQ_DEVICE_MME);
    SQ_Terminate();
}

}  // namespace
}  // namespace soundtest
