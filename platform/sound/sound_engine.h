// The engine behind the SQ_ calls: database, rack, player, audio output, reporter and, with a
// real device, the clock thread that moves the player by the frames the device has played.
// Type 4 plays through an ASIO driver (see AsioOutput); $SONTEQ_ASIO_DRIVER names the driver.
#ifndef PLATFORM_SOUND_SOUND_ENGINE_H
#define PLATFORM_SOUND_SOUND_ENGINE_H

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/asio_output.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/output_chain.h"
#include "platform/sound/reporter.h"
#include "platform/sound/song_player.h"
#include "platform/sound/sound_database.h"
#include "platform/sound/synth_rack.h"
#include "sonteq.h"

namespace sonteq {

// Receives the rendered samples of the null back end (interleaved stereo).
using RenderSink = std::function<void(const float* left, const float* right, int frames)>;

class SoundEngine {
public:
    SoundEngine(const SoundEngineConfig& config, const std::atomic<SoundEngineCallback>* callback);
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Reads the database: kDatabaseOk, kDatabaseInvalid or kDatabaseMissing.
    int Start(const std::filesystem::path& database);
    // Stops the threads and the device; every later call does nothing.
    void Shutdown();

    int LoadSoundLib(const std::string& name);
    const std::vector<SoundLibInstrument>& Instruments() const { return rack_.Instruments(); }

    // type 1, 3, 4 or -1 (the type open before the last close); forceNull for tests. A refused
    // type leaves the device that was open playing (opened again).
    int SetAudioDevice(int type, bool forceNull);
    // The type open; when none is: 0 after a refused change, else the type a reopen gives.
    int AudioDevice() const;
    void CloseAudioDevice();

    void SetChannelVolume(int volume, int channel, int port);
    int ChannelVolume(int channel, int port);
    void SetChannelReverb(int level, int channel, int port);
    void SetChannelMute(bool mute, int channel, int port);
    bool ChannelMute(int channel, int port);
    void SetChannelProgram(bool drumKit, int bank, int program, int channel, int port);
    void SetMasterVolume(int volume);
    int SpeakerVolume() const { return speakerVolume_; }
    void SetSpeakerVolume(int volume);
    void SetRealtimeVolume(float volume);
    void LiveMessage(uint8_t status, uint8_t data1, uint8_t data2, int port);

    // 0, or -1 for a missing or broken file (nothing reported then).
    int OpenMidiFile(const char16_t* path);
    int OpenSong(Song song);
    void CloseMidiFile();
    void FillMidiInfo(MidiFileInfo* info);
    void SetMeasures(std::vector<MeasureSpan> measures);
    void Play();
    void Pause();
    void Seek(int ms);
    int CurrentBpm();
    void SetBpmDelta(int delta);
    void SetKeyShift(int semitones);
    void GetMetronome(MetronomeInfo* info);
    void SetMetronome(const MetronomeInfo& info);

    // Effects 0..7; null for another number.
    Effect* FindEffect(int number) { return chain_.FindEffect(number); }
    // 0, or -1 when the file cannot be created.
    int RecordStart(const std::string& path);
    void RecordStop();
    int RecordError() { return chain_.OutputRecorder().LastError(); }

    // Null back end: advances ms in steps of at most 10 ms; the RMS of the block.
    float AdvanceNull(int ms, const RenderSink& sink);
    void WaitIdle() { reporter_.WaitIdle(); }
    float TakeLimiterGain() { return chain_.TakeLimiterGain(); }
    double SampleRate() const { return sampleRate_; }

private:
    void Post(int32_t code, int32_t wParam, int32_t lParam) { reporter_.Post(code, wParam, lParam); }
    void StartClock();
    // Opens type 1, 3 or 4 on the closed outputs and records it; 0 or -1.
    int OpenDevice(int type, bool forceNull);
    void StopClock();
    void RunClock();
    // Opens type 4 (forceNull: the null back end once a driver is installed); 0 or -1.
    int OpenAsio(bool forceNull);
    // Clock thread: a driver that asked for a reset is closed and created again.
    void ResetAsio();

    SoundEngineConfig config_;
    double sampleRate_;
    Reporter reporter_;
    mutable std::mutex mutex_;
    bool alive_ = true;
    SoundDatabase database_;
    SynthRack rack_;
    SongPlayer player_;
    OutputChain chain_;
    AudioOutput output_;
    AsioOutput asio_;
    int deviceType_ = 0;
    int lastClosedType_ = SQ_DEVICE_MME;
    bool noneAfterRefusal_ = false;
    int speakerVolume_ = 100;

    std::thread clock_;
    std::mutex clockMutex_;
    std::condition_variable clockWake_;
    bool clockStop_ = false;
};

}  // namespace sonteq

#endif
