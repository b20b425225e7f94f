/*
 * Plays MIDI channel messages on two FluidSynth instances, one for the song ports and one for the
 * keyboard port, and mixes their audio. A port and channel are first turned into a slot, which
 * picks the synth and the channel state; a pair without a slot is ignored. Send splits a message
 * by its status, and volume, reverb and program changes go through the public setters, so that
 * stored state, log and reports stay in step. Note handling remembers the key sent, which lets a
 * mute, a drum switch or a new port map end the right notes. Programs can be selected only once a
 * SoundFont is loaded.
 */
#include "platform/sound/synth_rack.h"

#include <algorithm>

#include "platform/sound/call_log.h"

namespace sonteq {

namespace {

// Channels count from 0, so this is General MIDI's drum channel 10.
constexpr int kDrumChannel = 9;
// On the keyboard synth this channel, not 9, starts as the drum channel.
constexpr int kMetronomeChannel = 15;
// Band songs at the program's master volume peak near full scale without the limiter's help.
constexpr double kSynthGain = 1.9;

fluid_settings_t* MakeSettings(double sampleRate, int channels) {
    fluid_settings_t* settings = new_fluid_settings();
    if (settings == nullptr) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.midi-channels", channels);
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    // Makes FluidSynth lock its public calls, since rendering runs on the audio thread while
    // messages come from others.
    fluid_settings_setint(settings, "synth.threadsafe-api", 1);
    return settings;
}

// Cuts the text to units - 1 characters and always writes the terminator, so units must be at
// least 1. A null text gives an empty name. Going through unsigned char keeps a byte such as 0xE9
// at 0x00E9 instead of sign-extending it to 0xFFE9.
void ToName(const char* text, char16_t* out, size_t units) {
    size_t i = 0;
    for (; text != nullptr && text[i] != '\0' && i + 1 < units; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    out[i] = u'\0';
}

// Port in the high part, channel in the low byte: port 128, channel 15 gives 32783.
int32_t ChannelParam(int port, int channel) { return port * 256 + channel; }

}  // namespace

SynthRack::SynthRack(double sampleRate, PostMessage post) : post_(std::move(post)) {
    songSettings_ = MakeSettings(sampleRate, kSongChannels);
    keyboardSettings_ = MakeSettings(sampleRate, 16);
    if (songSettings_ != nullptr) song_ = new_fluid_synth(songSettings_);
    if (keyboardSettings_ != nullptr) keyboard_ = new_fluid_synth(keyboardSettings_);
    // The states must have their size and their silent marks before the ResetChannel calls below,
    // which index them; sounding has no initial value of its own.
    states_[0].resize(kSongChannels);
    states_[1].resize(16);
    for (auto& list : states_)
        for (auto& state : list) state.sounding.fill(-1);
    portBlock_.fill(-1);
    portBlock_[0] = 0;
    // Sized once here, so Render allocates no mix buffers on the audio thread.
    songLeft_.assign(kRenderChunk, 0.0f);
    songRight_.assign(kRenderChunk, 0.0f);
    keyLeft_.assign(kRenderChunk, 0.0f);
    keyRight_.assign(kRenderChunk, 0.0f);
    if (keyboard_ != nullptr) {
        for (int channel = 0; channel < 16; ++channel) ResetChannel({1, channel}, channel == kMetronomeChannel);
    }
    if (song_ != nullptr) {
        for (int channel = 0; channel < kSongChannels; ++channel) ResetChannel({0, channel}, channel % 16 == kDrumChannel);
    }
}

SynthRack::~SynthRack() {
    // Synths go before their settings, because a FluidSynth synth uses its settings object for as
    // long as it lives.
    if (song_ != nullptr) delete_fluid_synth(song_);
    if (keyboard_ != nullptr) delete_fluid_synth(keyboard_);
    if (songSettings_ != nullptr) delete_fluid_settings(songSettings_);
    if (keyboardSettings_ != nullptr) delete_fluid_settings(keyboardSettings_);
}

int SynthRack::LoadSoundFont(const std::filesystem::path& path) {
    if (!Ready()) return -1;
    const std::string file = path.string();
    if (fluid_is_soundfont(file.c_str()) == 0) return -1;
    // The new font goes into both synths before the old one is dropped, so a failure on either
    // side leaves the previous font and its ids in use. The last argument 0 leaves the channels'
    // presets alone; the resets at the end choose them.
    int songFont = fluid_synth_sfload(song_, file.c_str(), 0);
    if (songFont == FLUID_FAILED) return -1;
    int keyboardFont = fluid_synth_sfload(keyboard_, file.c_str(), 0);
    if (keyboardFont == FLUID_FAILED) {
        fluid_synth_sfunload(song_, songFont, 0);
        return -1;
    }
    if (songFont_ >= 0) fluid_synth_sfunload(song_, songFont_, 0);
    if (keyboardFont_ >= 0) fluid_synth_sfunload(keyboard_, keyboardFont_, 0);
    songFont_ = songFont;
    keyboardFont_ = keyboardFont;

    presets_.clear();
    instruments_.clear();
    // Both synths loaded the same file, so the song synth's preset list serves for both.
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(song_, songFont_);
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        int bank = fluid_preset_get_banknum(preset);
        int program = fluid_preset_get_num(preset);
        presets_.insert({bank, program});
        SoundLibInstrument record{};
        // SoundFont banks from 128 up hold drum kits here: font bank 128 is listed as drum kit
        // bank 0, font bank 8 as melodic bank 8.
        record.drumKit = bank >= 128 ? 1 : 0;
        record.bank = bank >= 128 ? bank - 128 : bank;
        record.program = program;
        ToName(fluid_preset_get_name(preset), record.name, SQ_INSTRUMENT_NAME_UNITS);
        instruments_.push_back(record);
    }
    // Melodic presets come first, then by program, with a program's bank variations side by side:
    // program 5 bank 0, program 5 bank 8, program 6 bank 0.
    std::stable_sort(instruments_.begin(), instruments_.end(),
                     [](const SoundLibInstrument& a, const SoundLibInstrument& b) {
                         if (a.drumKit != b.drumKit) return a.drumKit < b.drumKit;
                         if (a.program != b.program) return a.program < b.program;
                         return a.bank < b.bank;
                     });
    for (int channel = 0; channel < 16; ++channel) ResetChannel({1, channel}, channel == kMetronomeChannel);
    for (int channel = 0; channel < kSongChannels; ++channel) ResetChannel({0, channel}, channel % 16 == kDrumChannel);
    return 0;
}

void SynthRack::MapSongPorts(const std::vector<uint8_t>& ports) {
    // Must run before the map is cleared, since it finds the sounding notes through the old
    // blocks.
    EndSongNotes();
    portBlock_.fill(-1);
    portBlock_[0] = 0;
    int next = 1;
    for (uint8_t port : ports) {
        if (port == 0 || port >= SQ_MAX_PORTS || port == SQ_KEYBOARD_PORT) continue;
        // When the blocks run out, a port shares block 0. With kSongPortBlocks at 1, next is never
        // below it, so ports 1 and 2 both play on port 0's channels. Ports not listed stay at -1
        // and their messages are dropped.
        portBlock_[port] = next < kSongPortBlocks ? next++ : 0;
    }
    for (int channel = 0; channel < kSongChannels; ++channel) {
        bool mute = states_[0][static_cast<size_t>(channel)].mute;
        ResetChannel({0, channel}, channel % 16 == kDrumChannel);
        states_[0][static_cast<size_t>(channel)].mute = mute;
    }
}

// An invalid slot (synth -1) stands for a number out of range or a song port without a block.
// Otherwise block 0, channel 9 gives song synth channel 9.
SynthRack::Slot SynthRack::SlotOf(int port, int channel) const {
    if (channel < 0 || channel > 15 || port < 0 || port >= SQ_MAX_PORTS) return {};
    if (port == SQ_KEYBOARD_PORT) return {1, channel};
    int block = portBlock_[static_cast<size_t>(port)];
    if (block < 0) return {};
    return {0, block * 16 + channel};
}

bool SynthRack::HasChannel(int port, int channel) const { return SlotOf(port, channel).Valid(); }

void SynthRack::Log(int port, uint8_t status, int data1, int data2) const {
    TheCallLog().AddEvent(logMs_, port, status, static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
}

// Brings a channel back to its defaults without logging or posting anything. The slot must be
// valid and its synth must exist. The mute flag is left as it is.
void SynthRack::ResetChannel(const Slot& slot, bool drumKit) {
    ChannelState& state = StateOf(slot);
    fluid_synth_t* synth = SynthOf(slot);
    // The marks can be cleared without note-offs because the next call silences the channel at
    // once.
    for (int8_t& key : state.sounding) key = -1;
    fluid_synth_all_sounds_off(synth, slot.channel);
    fluid_synth_set_channel_type(synth, slot.channel, drumKit ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_cc(synth, slot.channel, 121, 0);
    state.volume = kDefaultVolume;
    state.reverb = kDefaultReverb;
    state.bankSelect = 0;
    // Sent explicitly, because the reset of all controllers (121) leaves volume and effect depth
    // as they were.
    fluid_synth_cc(synth, slot.channel, 7, state.volume);
    fluid_synth_cc(synth, slot.channel, 91, state.reverb);
    state.drumKit = drumKit;
    state.programCode = drumKit ? 1 : 0;
    if (songFont_ >= 0) {
        int font = slot.synth == 0 ? songFont_ : keyboardFont_;
        int bank = drumKit ? 128 : 0;
        if (HasPreset(bank, 0)) fluid_synth_program_select(synth, slot.channel, font, bank, 0);
    }
}

// Falls back when the font lacks the preset: a drum kit becomes kit 0, a melodic program first
// tries bank 0 and then program 0 there. The state, log and report carry the program chosen, not
// the one asked for.
void SynthRack::SelectProgram(int port, int channel, bool drumKit, int bank, int program) {
    Slot slot = SlotOf(port, channel);
    if (!slot.Valid()) return;
    bank = std::clamp(bank, 0, 127);
    program = std::clamp(program, 0, 127);
    ChannelState& state = StateOf(slot);
    fluid_synth_t* synth = SynthOf(slot);
    int fontBank = drumKit ? 128 + bank : bank;
    if (!HasPreset(fontBank, program)) {
        if (drumKit) {
            fontBank = 128;
            program = 0;
        } else if (HasPreset(0, program)) {
            fontBank = 0;
        } else {
            fontBank = 0;
            program = 0;
        }
    }
    int reportedBank = drumKit ? fontBank - 128 : fontBank;
    if (state.drumKit != drumKit) {
        // Must come before state.drumKit changes, because NoteOff uses it to find the key that
        // sounded. A keyboard click on key 33 sounds as 76; with the flag already cleared, the
        // note-off would go to 33 and leave 76 on.
        EndNotes(slot, port);
        fluid_synth_set_channel_type(synth, slot.channel, drumKit ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    }
    state.drumKit = drumKit;
    if (songFont_ >= 0 && HasPreset(fontBank, program))
        fluid_synth_program_select(synth, slot.channel, slot.synth == 0 ? songFont_ : keyboardFont_, fontBank,
                                   program);
    // Bank from bit 16, program from bit 8, drum flag in bit 0: melodic bank 8, program 24 gives
    // 530432.
    state.programCode = reportedBank << 16 | program << 8 | (drumKit ? 1 : 0);
    Log(port, static_cast<uint8_t>(0xC0 | channel), program, 0);
    Post(SQ_MSG_CHANNEL_PROGRAM, ChannelParam(port, channel), state.programCode);
}

void SynthRack::SetVolume(int port, int channel, int volume) {
    Slot slot = SlotOf(port, channel);
    if (!slot.Valid()) return;
    // Clamped first, so the synth, the state, the log and the report all get the same value.
    volume = std::clamp(volume, 0, 127);
    StateOf(slot).volume = volume;
    fluid_synth_cc(SynthOf(slot), slot.channel, 7, volume);
    Log(port, static_cast<uint8_t>(0xB0 | channel), 7, volume);
    Post(SQ_MSG_CHANNEL_VOLUME, ChannelParam(port, channel), volume);
}

void SynthRack::SetReverb(int port, int channel, int level) {
    Slot slot = SlotOf(port, channel);
    if (!slot.Valid()) return;
    level = std::clamp(level, 0, 127);
    StateOf(slot).reverb = level;
    fluid_synth_cc(SynthOf(slot), slot.channel, 91, level);
    Log(port, static_cast<uint8_t>(0xB0 | channel), 91, level);
    Post(SQ_MSG_CHANNEL_REVERB, ChannelParam(port, channel), level);
}

void SynthRack::SetMute(int port, int channel, bool mute) {
    Slot slot = SlotOf(port, channel);
    if (!slot.Valid()) return;
    // NoteOn drops notes while muted, so unmuting does not bring back keys that are still held.
    if (mute) EndNotes(slot, port);
    StateOf(slot).mute = mute;
}

int SynthRack::Volume(int port, int channel) const {
    // 0 can also mean that the port has no channel; HasChannel tells the two apart.
    Slot slot = SlotOf(port, channel);
    return slot.Valid() ? StateOf(slot).volume : 0;
}

int SynthRack::Reverb(int port, int channel) const {
    Slot slot = SlotOf(port, channel);
    return slot.Valid() ? StateOf(slot).reverb : 0;
}

bool SynthRack::Muted(int port, int channel) const {
    Slot slot = SlotOf(port, channel);
    return slot.Valid() && StateOf(slot).mute;
}

int SynthRack::ProgramCode(int port, int channel) const {
    Slot slot = SlotOf(port, channel);
    return slot.Valid() ? StateOf(slot).programCode : 0;
}

void SynthRack::ReportChannel(int port, int channel) const {
    Slot slot = SlotOf(port, channel);
    if (!slot.Valid()) return;
    const ChannelState& state = StateOf(slot);
    Post(SQ_MSG_CHANNEL_PROGRAM, ChannelParam(port, channel), state.programCode);
    Post(SQ_MSG_CHANNEL_VOLUME, ChannelParam(port, channel), state.volume);
    Post(SQ_MSG_CHANNEL_REVERB, ChannelParam(port, channel), state.reverb);
}

void SynthRack::NoteOn(const Slot& slot, int port, uint8_t status, int key, int velocity, int keyShift) {
    ChannelState& state = StateOf(slot);
    if (state.mute) return;
    // Drum keys select instruments, so a key shift must not move them. A melodic key shifted out
    // of range is dropped: 120 with a shift of 12 would be 132.
    int sent = state.drumKit ? key : key + keyShift;
    if (sent < 0 || sent > 127) return;
    int8_t& sounding = state.sounding[static_cast<size_t>(key)];
    // A repeated key ends its earlier note first, as there is room for one sent key per played
    // key.
    if (sounding >= 0) NoteOff(slot, port, static_cast<uint8_t>(0x80 | (status & 0x0F)), key);
    int sounded = sent;
    if (state.drumKit && slot.synth == 1 && sent < kLowestDrumKey) sounded = kLowDrumStandIn;
    fluid_synth_noteon(SynthOf(slot), slot.channel, sounded, velocity);
    sounding = static_cast<int8_t>(sent);
    Log(port, status, sent, velocity);
}

void SynthRack::NoteOff(const Slot& slot, int port, uint8_t status, int key) {
    ChannelState& state = StateOf(slot);
    int8_t& sounding = state.sounding[static_cast<size_t>(key)];
    if (sounding < 0) return;
    // Ends the key that was sent, whatever the shift is now: key 60 started with a shift of 2 is
    // ended as 62 even after the shift returns to 0.
    int sent = sounding;
    int sounded = sent;
    if (state.drumKit && slot.synth == 1 && sent < kLowestDrumKey) sounded = kLowDrumStandIn;
    fluid_synth_noteoff(SynthOf(slot), slot.channel, sounded);
    sounding = -1;
    Log(port, static_cast<uint8_t>(0x80 | (status & 0x0F)), sent, 0);
}

void SynthRack::EndNotes(const Slot& slot, int port) {
    for (int key = 0; key < 128; ++key) NoteOff(slot, port, static_cast<uint8_t>(0x80 | (slot.channel & 0x0F)), key);
}

// Where ports share a block, the lowest port ends and logs the notes; the later ones find them
// silent already.
void SynthRack::EndSongNotes() {
    for (int port = 0; port < SQ_MAX_PORTS; ++port) {
        int block = portBlock_[static_cast<size_t>(port)];
        if (block < 0 || port == SQ_KEYBOARD_PORT) continue;
        for (int channel = 0; channel < 16; ++channel) EndNotes({0, block * 16 + channel}, port);
    }
}

void SynthRack::Send(int port, uint8_t status, uint8_t data1, uint8_t data2, int keyShift) {
    Slot slot = SlotOf(port, status & 0x0F);
    if (!slot.Valid() || status < 0x80 || status >= 0xF0) return;
    // Keeps data within 0 to 127, which NoteOn and NoteOff need to index the sounding keys.
    data1 &= 0x7F;
    data2 &= 0x7F;
    int channel = status & 0x0F;
    fluid_synth_t* synth = SynthOf(slot);
    ChannelState& state = StateOf(slot);
    switch (status & 0xF0) {
        case 0x90:
            if (data2 > 0) NoteOn(slot, port, status, data1, data2, keyShift);
            else NoteOff(slot, port, status, data1);
            break;
        case 0x80:
            NoteOff(slot, port, status, data1);
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, slot.channel, data1, data2);
            Log(port, status, data1, data2);
            break;
        case 0xB0:
            if (data1 == 7) {
                SetVolume(port, channel, data2);
            } else if (data1 == 91) {
                SetReverb(port, channel, data2);
            } else if (data1 == 0) {
                // Held back from the synth until the next program change, which passes it to
                // SelectProgram.
                state.bankSelect = data2;
                Log(port, status, data1, data2);
            } else if (data1 == 32) {
                Log(port, status, data1, data2);
            } else {
                // All sound off and all notes off also have to clear the sounding marks, so the
                // notes are ended one by one first.
                if (data1 == 120 || data1 == 123) EndNotes(slot, port);
                fluid_synth_cc(synth, slot.channel, data1, data2);
                Log(port, status, data1, data2);
            }
            break;
        case 0xC0:
            // A drum channel stays a drum channel and ignores the stored bank, so a song's program
            // change picks a kit from bank 0.
            SelectProgram(port, channel, state.drumKit, state.drumKit ? 0 : state.bankSelect, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, slot.channel, data1);
            Log(port, status, data1, 0);
            break;
        case 0xE0:
            // Joins two 7-bit halves, low one first: 0 and 64 give 8192, the centre position.
            fluid_synth_pitch_bend(synth, slot.channel, data1 | data2 << 7);
            Log(port, status, data1, data2);
            break;
        default:
            break;
    }
}

// Needs both synths, so Ready() must hold. The gains are read once, which keeps one level for the
// whole call.
void SynthRack::Render(int frames, float* left, float* right) {
    const float keyGain = realtime_.load();
    const float songGain = songLevel_.load();
    int done = 0;
    while (done < frames) {
        // Splits the request to fit the mix buffers: 1200 frames are rendered as 512, 512 and 176.
        int chunk = std::min(kRenderChunk, frames - done);
        fluid_synth_write_float(song_, chunk, songLeft_.data(), 0, 1, songRight_.data(), 0, 1);
        fluid_synth_write_float(keyboard_, chunk, keyLeft_.data(), 0, 1, keyRight_.data(), 0, 1);
        for (int i = 0; i < chunk; ++i) {
            left[done + i] = songLeft_[static_cast<size_t>(i)] * songGain + keyLeft_[static_cast<size_t>(i)] * keyGain;
            right[done + i] = songRight_[static_cast<size_t>(i)] * songGain + keyRight_[static_cast<size_t>(i)] * keyGain;
        }
        done += chunk;
    }
}

}  // namespace sonteq
