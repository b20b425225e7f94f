/*
 * Runs playback in two ways over one shared player, rack and chain. With a real device open, a
 * clock thread reads how many frames the device has rendered and advances the player by that much
 * time. With the null output there is no clock, and AdvanceNull moves the player and renders in
 * step. Start opens the database in which LoadSoundLib later looks up names. mutex_ keeps the
 * clock thread and the playback calls apart, and once Shutdown clears alive_, calls such as Play
 * and Seek do nothing.
 */
#include "platform/sound/sound_engine.h"

#include "platform/sound/song_level.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/asio/asio_drivers.h"
#include "platform/sound/asio_choice.h"

namespace sonteq {

namespace {

constexpr int kDefaultRate = 48000;
constexpr int kDefaultFrames = 512;
constexpr auto kClockPeriod = std::chrono::milliseconds(5);

// A rate out of range is replaced, not clamped: 44100 stays, but 4000 becomes 48000.
double RateOf(const SoundEngineConfig& config) {
    return config.samplingRate >= 8000 && config.samplingRate <= 192000 ? config.samplingRate : kDefaultRate;
}

int FramesOf(const SoundEngineConfig& config) {
    return config.frameLength >= 64 && config.frameLength <= 8192 ? config.frameLength : kDefaultFrames;
}

}  // namespace

// Members are initialised in the order the class declares them, so sampleRate_ must stay declared
// ahead of rack_, chain_, output_ and asio_, which are built from it. The buffer count is held to
// 2..16, so 1 becomes 2.
SoundEngine::SoundEngine(const SoundEngineConfig& config, const std::atomic<SoundEngineCallback>* callback)
    : config_(config),
      sampleRate_(RateOf(config)),
      reporter_(callback),
      rack_(sampleRate_, [this](int32_t code, int32_t w, int32_t l) { Post(code, w, l); }),
      player_(&rack_, [this](int32_t code, int32_t w, int32_t l) { Post(code, w, l); }),
      chain_(sampleRate_),
      output_(&rack_, &chain_, sampleRate_, FramesOf(config), std::clamp(config.preBufferCount, 2, 16)),
      asio_(&rack_, &chain_, sampleRate_) {}

SoundEngine::~SoundEngine() { Shutdown(); }

// Opens no audio device; SetAudioDevice does that. A rack that is not ready is reported as
// kDatabaseInvalid too.
int SoundEngine::Start(const std::filesystem::path& database) {
    std::lock_guard<std::mutex> lock(mutex_);
    int status = database_.Open(database);
    if (status != kDatabaseOk) return status;
    return rack_.Ready() ? kDatabaseOk : kDatabaseInvalid;
}

// May run twice, as the destructor calls it again; the second run finds alive_ false and returns.
// The clock is joined before mutex_ is taken because its thread needs that lock. The recorder and
// reporter are stopped after the lock is released, so other calls need not wait for them.
void SoundEngine::Shutdown() {
    StopClock();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_) return;
        alive_ = false;
        output_.Close();
        asio_.Close();
    }
    chain_.OutputRecorder().Stop();
    reporter_.Stop();
}

int SoundEngine::LoadSoundLib(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return -1;
    std::filesystem::path soundFont = database_.SoundFontFor(name);
    if (soundFont.empty()) return -1;
    return rack_.LoadSoundFont(soundFont);
}

int SoundEngine::SetAudioDevice(int type, bool forceNull) {
    StopClock();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return -1;
    // Resolved before lastClosedType_ is updated below; after that update a reopen would pick the
    // device that is being closed now.
    if (type == SQ_DEVICE_REOPEN) type = lastClosedType_;
    if (type != SQ_DEVICE_MME && type != SQ_DEVICE_WASAPI && type != SQ_DEVICE_ASIO) return -1;
    const bool wasOpen = output_.IsOpen() || asio_.IsOpen();
    const int previous = deviceType_;
    if (wasOpen) lastClosedType_ = deviceType_;
    output_.Close();
    asio_.Close();
    noneAfterRefusal_ = false;
    if (OpenDevice(type, forceNull) == 0) return 0;
    // Refused: the device that was open plays on; when even that cannot open again, nothing is
    // open and AudioDevice says so.
    if (!wasOpen || OpenDevice(previous, forceNull) != 0) noneAfterRefusal_ = true;
    return -1;
}

// Callers hold mutex_, with both outputs closed and the clock joined, since StartClock assigns a
// new thread. deviceType_ changes only on success.
int SoundEngine::OpenDevice(int type, bool forceNull) {
    if (type == SQ_DEVICE_ASIO) {
        if (OpenAsio(forceNull) != 0) return -1;
        deviceType_ = type;
        if (asio_.IsOpen()) StartClock();
        return 0;
    }
    if (type != SQ_DEVICE_MME && type != SQ_DEVICE_WASAPI) return -1;
    DriverKind kind = type == SQ_DEVICE_MME ? DriverKind::kPulseAudio : DriverKind::kAlsa;
    DriverKind chosen;
    // forceNull wins over the environment, and the environment over the driver that the type maps
    // to.
    if (forceNull) kind = DriverKind::kNull;
    else if (DriverFromEnvironment(&chosen)) kind = chosen;
    int result = output_.Open(kind, type == SQ_DEVICE_WASAPI ? "default" : "");
    // deviceType_ keeps the requested type even when this fallback opened ALSA.
    if (result != 0 && kind == DriverKind::kPulseAudio) result = output_.Open(DriverKind::kAlsa, "");
    if (result != 0) return -1;
    deviceType_ = type;
    // AdvanceNull moves the player for the null output; a clock as well would advance it twice.
    if (!output_.IsNull()) StartClock();
    return 0;
}

void SoundEngine::StartClock() {
    // StopClock leaves the flag set, and a thread started without clearing it would end at its
    // first wait.
    clockStop_ = false;
    clock_ = std::thread([this] { RunClock(); });
}

int SoundEngine::OpenAsio(bool forceNull) {
    const char* variable = std::getenv("SONTEQ_ASIO_DRIVER");
    std::string wanted = variable == nullptr ? std::string() : std::string(variable);
    if (!forceNull) return asio_.Open(wanted);
    std::vector<std::string> listed;
    for (const winplat::AsioDriverEntry& entry : winplat::ListAsioDrivers()) listed.push_back(entry.name);
    // The null run still needs a driver that fits, so ASIO is refused when none is picked from the
    // list.
    if (PickAsioDriver(listed, wanted).empty()) return -1;
    return output_.Open(DriverKind::kNull, "");
}

// Runs on the clock thread, so it must not call StopClock, which would make the thread join
// itself. The name is fetched before Close so that Open can ask for the same driver.
void SoundEngine::ResetAsio() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_ || !asio_.IsOpen()) return;
    std::string name = asio_.DriverName();
    asio_.Close();
    // The same driver again; when it is gone the device stays closed.
    if (asio_.Open(name) != 0) lastClosedType_ = deviceType_;
}

int SoundEngine::AudioDevice() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (output_.IsOpen() || asio_.IsOpen()) return deviceType_;
    // 0 after a refused change left nothing open; after a close, the type a reopen gives.
    return noneAfterRefusal_ ? 0 : lastClosedType_;
}

void SoundEngine::CloseAudioDevice() {
    StopClock();
    std::lock_guard<std::mutex> lock(mutex_);
    noneAfterRefusal_ = false;
    if (output_.IsOpen() || asio_.IsOpen()) lastClosedType_ = deviceType_;
    output_.Close();
    asio_.Close();
}

// Call this without mutex_: the clock thread takes that lock in its loop, and joining it while
// holding the lock would deadlock. Setting the flag under clockMutex_ keeps the wake-up from
// falling between the thread's test and its wait.
void SoundEngine::StopClock() {
    {
        std::lock_guard<std::mutex> lock(clockMutex_);
        clockStop_ = true;
    }
    clockWake_.notify_all();
    if (clock_.joinable()) clock_.join();
}

void SoundEngine::RunClock() {
    // Only SetAudioDevice, CloseAudioDevice and Shutdown change the outputs, after stopping this thread.
    const bool asio = asio_.IsOpen();
    auto played = [this, asio] { return asio ? asio_.FramesRendered() : output_.FramesRendered(); };
    uint64_t last = played();
    std::unique_lock<std::mutex> clockLock(clockMutex_);
    // wait_for gives false on a timeout, which runs one step, and true once clockStop_ is set,
    // which ends the thread.
    while (!clockWake_.wait_for(clockLock, kClockPeriod, [this] { return clockStop_; })) {
        if (asio && asio_.TakeResetRequest()) ResetAsio();
        uint64_t frames = played();
        // Time comes from the frames, not from the wait, so a late wake-up does not shift the
        // tempo: 240 new frames at 48000 Hz are 5 ms.
        double ms = static_cast<double>(frames - last) * 1000.0 / sampleRate_;
        last = frames;
        std::lock_guard<std::mutex> lock(mutex_);
        if (alive_) player_.Advance(ms);
        if (asio) asio_.SetFramesSequenced(frames);
    }
}

// The lock covers only the alive_ test, so opening the file does not hold up the clock.
int SoundEngine::RecordStart(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!alive_) return -1;
    }
    return chain_.OutputRecorder().Start(path, static_cast<int>(sampleRate_));
}

void SoundEngine::RecordStop() { chain_.OutputRecorder().Stop(); }

// Works in steps of at most 10 ms and takes mutex_ afresh for each, so other calls can get in
// between. Returns the root mean square over both channels, or 0 when ms is not positive or the
// null output is not open.
float SoundEngine::AdvanceNull(int ms, const RenderSink& sink) {
    if (ms <= 0) return 0;
    double sum = 0;
    long total = 0;
    double carry = 0;
    for (int done = 0; done < ms;) {
        int step = std::min(10, ms - done);
        double exact = step * sampleRate_ / 1000.0 + carry;
        int frames = static_cast<int>(exact);
        // The fraction of a frame goes into the next step: at 22050 Hz each 10 ms is 220.5 frames,
        // rendered as 220 and then 221.
        carry = exact - frames;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!alive_ || !output_.IsNull()) return 0;
            // Comes before RenderNull so that what the player sends in this step is heard in the
            // frames of this step.
            player_.Advance(step);
            output_.RenderNull(frames, &sum);
            // Runs under mutex_, so the sink must not call back into the engine.
            if (sink) sink(output_.LastLeft(), output_.LastRight(), frames);
        }
        total += frames;
        done += step;
    }
    return total > 0 ? static_cast<float>(std::sqrt(sum / (2.0 * total))) : 0.0f;
}

// rack_ takes the port before the channel, the reverse of this class, and both are plain ints, so
// the compiler does not catch a swap.
void SoundEngine::SetChannelVolume(int volume, int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) rack_.SetVolume(port, channel, volume);
}

int SoundEngine::ChannelVolume(int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_ ? rack_.Volume(port, channel) : 0;
}

void SoundEngine::SetChannelReverb(int level, int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) rack_.SetReverb(port, channel, level);
}

void SoundEngine::SetChannelMute(bool mute, int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return;
    // Gives the rack the song position in whole milliseconds before the change is made; 1234.6
    // becomes 1235.
    rack_.SetLogTime(static_cast<int32_t>(std::lround(player_.Position())));
    rack_.SetMute(port, channel, mute);
}

bool SoundEngine::ChannelMute(int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_ && rack_.Muted(port, channel);
}

void SoundEngine::SetChannelProgram(bool drumKit, int bank, int program, int channel, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return;
    rack_.SetLogTime(static_cast<int32_t>(std::lround(player_.Position())));
    rack_.SelectProgram(port, channel, drumKit, bank, program);
}

void SoundEngine::SetMasterVolume(int volume) { rack_.SetMasterVolume(std::clamp(volume, 0, 127)); }

void SoundEngine::SetSpeakerVolume(int volume) {
    speakerVolume_ = std::clamp(volume, 0, 100);
    rack_.SetSpeakerVolume(speakerVolume_);
}

void SoundEngine::SetRealtimeVolume(float volume) {
    // clamp would pass NaN through, so NaN is dropped, as is infinity, and the old volume stays.
    if (std::isfinite(volume)) rack_.SetRealtimeVolume(std::clamp(volume, 0.0f, 8.0f));
}

void SoundEngine::LiveMessage(uint8_t status, uint8_t data1, uint8_t data2, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return;
    rack_.SetLogTime(static_cast<int32_t>(std::lround(player_.Position())));
    rack_.Send(port, status, data1, data2);
}

int SoundEngine::OpenMidiFile(const char16_t* path) {
    std::optional<Song> song = LoadSong(path);
    if (!song) return -1;
    return OpenSong(std::move(*song));
}

int SoundEngine::OpenSong(Song song) {
    // Worked out before the song is moved into the player, and outside the lock so that the clock
    // can run meanwhile.
    const auto level = static_cast<float>(SongLevelGain(song));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return -1;
    rack_.SetLogTime(0);
    rack_.SetSongLevel(level);
    player_.Open(std::move(song));
    return 0;
}

void SoundEngine::CloseMidiFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return;
    player_.Close();
    rack_.SetSongLevel(1.0f);
}

// Clears the record first, so without a song the caller gets an empty one, and portCount counts up
// from its cleared value.
void SoundEngine::FillMidiInfo(MidiFileInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    *info = MidiFileInfo{};
    const Song* song = alive_ ? player_.CurrentSong() : nullptr;
    if (song == nullptr) return;
    info->trackCount = song->trackCount;
    info->division = song->division;
    info->lengthMs = static_cast<int32_t>(std::lround(player_.EndMs()));
    for (uint8_t port : song->ports) info->ports[info->portCount++] = port;
}

void SoundEngine::SetMeasures(std::vector<MeasureSpan> measures) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.SetMeasures(std::move(measures));
}

void SoundEngine::Play() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.Play();
}

void SoundEngine::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.Pause();
}

void SoundEngine::Seek(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.Seek(ms);
}

int SoundEngine::CurrentBpm() {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_ ? player_.CurrentBpm() : 0;
}

void SoundEngine::SetBpmDelta(int delta) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.SetBpmDelta(std::clamp(delta, -1000, 1000));
}

void SoundEngine::SetKeyShift(int semitones) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.SetKeyShift(semitones);
}

// Has no alive_ test, so the settings can still be read after Shutdown. The info pointer must not
// be null.
void SoundEngine::GetMetronome(MetronomeInfo* info) {
    std::lock_guard<std::mutex> lock(mutex_);
    *info = player_.Metronome();
}

void SoundEngine::SetMetronome(const MetronomeInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) player_.SetMetronome(info);
}

}  // namespace sonteq
