// The two synths (song ports; the keyboard port 128) with their channel state: volume, reverb
// send, mute, program and the notes sounding, so that a mute or a key shift ends what it sent.
#ifndef PLATFORM_SOUND_SYNTH_RACK_H
#define PLATFORM_SOUND_SYNTH_RACK_H

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <fluidsynth.h>

#include "sonteq.h"

namespace sonteq {

using PostMessage = std::function<void(int32_t code, int32_t wParam, int32_t lParam)>;

class SynthRack {
public:
    // FluidSynth 2.3 corrupts its heap when a synth of more than 16 channels lives beside
    // another one and either is deleted, so every song port shares one 16-channel block.
    static constexpr int kSongPortBlocks = 1;
    static constexpr int kSongChannels = kSongPortBlocks * 16;
    static constexpr int kDefaultVolume = 100;
    static constexpr int kDefaultReverb = 40;
    // GM1 drum kits start at key 35; lower keys (the click is 33) sound as this one.
    static constexpr int kLowestDrumKey = 35;
    static constexpr int kLowDrumStandIn = 76;

    SynthRack(double sampleRate, PostMessage post);
    ~SynthRack();
    SynthRack(const SynthRack&) = delete;
    SynthRack& operator=(const SynthRack&) = delete;

    bool Ready() const { return song_ != nullptr && keyboard_ != nullptr; }
    // Loads the SoundFont into both synths and lists its presets; 0, or -1 when it fails.
    int LoadSoundFont(const std::filesystem::path& path);
    const std::vector<SoundLibInstrument>& Instruments() const { return instruments_; }

    // Gives each song port a channel block (port 0 keeps block 0) and resets the song channels.
    void MapSongPorts(const std::vector<uint8_t>& ports);
    bool HasChannel(int port, int channel) const;

    // While quiet, channel changes report nothing.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // Song time stamped on the events the log records.
    void SetLogTime(int32_t ms) { logMs_ = ms; }
    // One channel message; note-ons on melodic channels move by keyShift semitones.
    void Send(int port, uint8_t status, uint8_t data1, uint8_t data2, int keyShift = 0);
    // Note-offs for every sounding note of the song ports (all ports when keyboard too).
    void EndSongNotes();

    void SetVolume(int port, int channel, int volume);
    void SetReverb(int port, int channel, int level);
    void SetMute(int port, int channel, bool mute);
    void SelectProgram(int port, int channel, bool drumKit, int bank, int program);
    int Volume(int port, int channel) const;
    int Reverb(int port, int channel) const;
    bool Muted(int port, int channel) const;
    int ProgramCode(int port, int channel) const;
    // Reports program, volume and reverb of a channel (1288, 1289, 1287).
    void ReportChannel(int port, int channel) const;

    void SetMasterVolume(int volume) { master_ = volume / 127.0f; }
    void SetSpeakerVolume(int volume) { speaker_ = volume / 100.0f; }
    void SetRealtimeVolume(float volume) { realtime_ = volume; }
    // The open song's own level (see song_level.h), on the song synth's output.
    void SetSongLevel(float gain) { songLevel_ = gain; }

    // Audio thread: renders and mixes both synths (the keyboard with its live-note volume);
    // overwrites the buffers. Master and speaker gain come later, as OutputGain.
    void Render(int frames, float* left, float* right);
    float OutputGain() const { return master_.load() * speaker_.load(); }

private:
    struct Slot {
        int synth = -1;  // 0 song, 1 keyboard
        int channel = 0;
        bool Valid() const { return synth >= 0; }
    };
    struct ChannelState {
        int volume = kDefaultVolume;
        int reverb = kDefaultReverb;
        bool mute = false;
        bool drumKit = false;
        int bankSelect = 0;
        int programCode = 0;
        std::array<int8_t, 128> sounding;  // key sent for each key played, -1 when silent
    };
    static constexpr int kRenderChunk = 512;

    Slot SlotOf(int port, int channel) const;
    fluid_synth_t* SynthOf(const Slot& slot) const { return slot.synth == 0 ? song_ : keyboard_; }
    ChannelState& StateOf(const Slot& slot) { return states_[slot.synth][static_cast<size_t>(slot.channel)]; }
    const ChannelState& StateOf(const Slot& slot) const { return states_[slot.synth][static_cast<size_t>(slot.channel)]; }
    void ResetChannel(const Slot& slot, bool drumKit);
    void EndNotes(const Slot& slot, int port);
    void NoteOn(const Slot& slot, int port, uint8_t status, int key, int velocity, int keyShift);
    void NoteOff(const Slot& slot, int port, uint8_t status, int key);
    bool HasPreset(int bank, int program) const { return presets_.count({bank, program}) != 0; }
    void Log(int port, uint8_t status, int data1, int data2) const;
    void Post(int32_t code, int32_t wParam, int32_t lParam) const {
        if (!quiet_) post_(code, wParam, lParam);
    }

    PostMessage post_;
    fluid_settings_t* songSettings_ = nullptr;
    fluid_settings_t* keyboardSettings_ = nullptr;
    fluid_synth_t* song_ = nullptr;
    fluid_synth_t* keyboard_ = nullptr;
    int songFont_ = -1;
    int keyboardFont_ = -1;
    std::set<std::pair<int, int>> presets_;  // SoundFont bank, program
    std::vector<SoundLibInstrument> instruments_;
    std::array<int, SQ_MAX_PORTS> portBlock_{};
    std::array<std::vector<ChannelState>, 2> states_;
    int32_t logMs_ = 0;
    bool quiet_ = false;

    std::atomic<float> master_{1.0f};
    std::atomic<float> speaker_{1.0f};
    std::atomic<float> realtime_{1.0f};
    std::atomic<float> songLevel_{1.0f};
    std::vector<float> songLeft_, songRight_, keyLeft_, keyRight_;
};

}  // namespace sonteq

#endif
