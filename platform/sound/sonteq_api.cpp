// The exported C calls: each is logged, then handed to the current engine when there is one.
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "platform/asio/asio_drivers.h"
#include "platform/core/debug_sink.h"
#include "platform/core/file_path.h"
#include "platform/sound/call_log.h"
#include "platform/sound/mp3_encode.h"
#include "platform/sound/sound_engine.h"
#include "platform/sound/wav_file.h"
#include "sonteq.h"
#include "sonteq_encode.h"
#include "sonteq_test.h"

namespace {

using sonteq::Effect;
using sonteq::SoundEngine;
using sonteq::TheCallLog;

// Caps both the reservation and the copy loop in SQ_SetScorePartInfo.
constexpr int kMaxMeasures = 100000;

// Guards g_engine and g_databaseFile, and is held while g_midiInfo is filled. It is not recursive,
// so Engine(), which takes it, must not be called by code that already holds it.
std::mutex g_mutex;
std::shared_ptr<SoundEngine> g_engine;
std::u16string g_databaseFile;
// SQ_Init gives the engine the address of this variable, not its value, so SQ_SetCallback may come
// before or after SQ_Init and the setting outlives the engine.
std::atomic<SoundEngineCallback> g_callback{nullptr};
std::atomic<MidiMsgCallback> g_midiInCallback{nullptr};
std::atomic<bool> g_nullBackend{false};
MidiFileInfo g_midiInfo{};
// Held across a whole SQT_Advance and while SQT_SetWavFile swaps the file, so g_wav cannot be
// closed between two appended blocks. Where both locks are needed, take this one before g_mutex,
// as SQT_SetWavFile does.
std::mutex g_wavMutex;
sonteq::WavFile g_wav;

// Returns a counted copy, so an engine that SQ_Init or SQ_Terminate removes meanwhile stays
// allocated until the running call ends. It is null until an SQ_Init has succeeded, and again
// after SQ_Terminate or a failed SQ_Init, so callers must test it.
std::shared_ptr<SoundEngine> Engine() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_engine;
}

std::string Utf8(const char16_t* text) { return text == nullptr ? std::string() : platform::PathFromUtf16(text); }

Json::Value ToJson(int value) { return Json::Value(value); }
// JSON has no NaN or infinity, so such values are logged as null.
Json::Value ToJson(double value) { return std::isfinite(value) ? Json::Value(value) : Json::Value(); }
Json::Value ToJson(const char16_t* text) { return text == nullptr ? Json::Value() : Json::Value(Utf8(text)); }
// Keeps the "callback != nullptr" arguments as true or false; without this overload a bool would
// promote to int and be logged as 1 or 0.
Json::Value ToJson(bool value) { return Json::Value(value); }

// Builds one array per call, the name first and then the arguments in order: SQ_Seek(500) is
// logged as ["SQ_Seek",500]. The argument types must fit one of the ToJson overloads.
template <typename... Args>
void LogCall(const char* name, Args... args) {
    if (!TheCallLog().Enabled()) return;
    Json::Value call(Json::arrayValue);
    call.append(name);
    (call.append(ToJson(args)), ...);
    TheCallLog().AddCall(std::move(call));
}

// Logs the settings flat after the name, where LogMetronome nests its record. A null config logs
// the name alone, which shows that SQ_Init used its defaults.
void LogConfig(const SoundEngineConfig* config) {
    if (!TheCallLog().Enabled()) return;
    Json::Value call(Json::arrayValue);
    call.append("SQ_Init");
    if (config != nullptr) {
        const int32_t fields[] = {config->frameLength, config->preBufferCount, config->reserved1, config->reserved2,
                                  config->channelEffect, config->reserved3, config->reserved4, config->reserved5,
                                  config->reserved6, config->samplingRate};
        for (int32_t field : fields) call.append(field);
    }
    TheCallLog().AddCall(std::move(call));
}

void LogMetronome(const char* name, const MetronomeInfo* info) {
    if (!TheCallLog().Enabled()) return;
    Json::Value call(Json::arrayValue);
    call.append(name);
    if (info != nullptr) {
        Json::Value record(Json::arrayValue);
        record.append(info->on);
        record.append(info->note);
        record.append(info->velocity);
        record.append(info->startMs);
        record.append(info->endMs);
        call.append(record);
    }
    TheCallLog().AddCall(std::move(call));
}

// Empties g_engine under the lock and hands the engine to the caller, who shuts it down after the
// lock is released. Other calls then see no engine at once, instead of waiting while a thread is
// joined and devices are closed.
std::shared_ptr<SoundEngine> TakeEngine() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<SoundEngine> engine = std::move(g_engine);
    g_engine.reset();
    return engine;
}

void Debug(const std::string& text) {
    if (!platform::DebugSinkEnabled()) return;
    std::string line = "sonteq: " + text + "\n";
    platform::WriteDebugText(line.data(), line.size());
}

void FluidLog(int, const char* message, void*) {
    if (message != nullptr) Debug(message);
}

// FluidSynth keeps its log functions for the whole process, so they are set once, however often
// SQ_Init runs.
void RouteFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // LAST_LOG_LEVEL is the end marker of the levels, not a level, so the loop stops before
        // it.
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, FluidLog, nullptr);
    });
}

// Returned by the text calls instead of null when there is no such effect; static storage keeps
// the pointer valid after the call.
const char16_t kEmptyText[] = u"";

// The effects live in the engine and go with it: a new engine starts them afresh. The
// reference keeps the engine alive for the call.
struct EffectRef {
    std::shared_ptr<SoundEngine> engine;
    Effect* effect = nullptr;
    explicit operator bool() const { return effect != nullptr; }
    Effect* operator->() const { return effect; }
};

// Stores the engine in the reference before asking it for the effect, so the engine stays alive
// while the effect is used. The result tests false without an engine and also when the engine
// returns no effect for the number.
EffectRef FindEffect(int number) {
    EffectRef ref{Engine(), nullptr};
    if (ref.engine) ref.effect = ref.engine->FindEffect(number);
    return ref;
}

}  // namespace

extern "C" {

int OBAPI_Command(int command, int value) {
    LogCall("OBAPI_Command", command, value);
    return 0;
}

// The kind is only logged. The check reads the folder's files directly, so it works before
// SQ_Init. A null or empty folder gives 0.
int SQ_IsSoundInstalled(int kind, const char16_t* folder) {
    LogCall("SQ_IsSoundInstalled", kind, folder);
    if (folder == nullptr || folder[0] == u'\0') return 0;
    return sonteq::IsMappedLibraryInstalled(std::filesystem::path(Utf8(folder))) ? 1 : 0;
}

// Only stores a copy of the path; SQ_Init opens it. Call this before SQ_Init, as a later call does
// not reach the running engine, only the next SQ_Init. Null clears the path.
void SQ_SetDbFile(const char16_t* path) {
    LogCall("SQ_SetDbFile", path);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_databaseFile = path == nullptr ? std::u16string() : std::u16string(path);
}

// Replaces the current engine. The old one is shut down before the new one starts, so a failure
// leaves no engine at all and later calls give their no-engine results. The return value is the
// status of SoundEngine::Start: with no database file set, SoundDatabase::Open finds the path
// empty and the result is -3.
int SQ_Init(const SoundEngineConfig* config) {
    LogConfig(config);
    RouteFluidLog();
    if (auto old = TakeEngine()) old->Shutdown();
    SoundEngineConfig settings{512, 8, 7, 0, 0, 0, 0, 0, 0, 48000};
    if (config != nullptr) settings = *config;
    std::u16string database;
    {
        // Copied so that g_mutex is free again while Start reads the database.
        std::lock_guard<std::mutex> lock(g_mutex);
        database = g_databaseFile;
    }
    auto engine = std::make_shared<SoundEngine>(settings, &g_callback);
    int status = engine->Start(std::filesystem::path(Utf8(database.c_str())));
    if (status != 0) {
        Debug("database " + Utf8(database.c_str()) + " gives " + std::to_string(status));
        engine->Shutdown();
        return status;
    }
    // The engine is published only after Start has succeeded, so other calls cannot meet one that
    // is half set up.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_engine = std::move(engine);
    return 0;
}

int SQ_TceUIInit(int value) {
    LogCall("SQ_TceUIInit", value);
    return 0;
}

int SQ_GetTceParametersFromFile(const char16_t* folder) {
    LogCall("SQ_GetTceParametersFromFile", folder);
    return 0;
}

void SQ_SetMicMixEnable(int enable) { LogCall("SQ_SetMicMixEnable", enable); }

void SQ_AddMidiInMsgCb(MidiMsgCallback callback) {
    LogCall("SQ_AddMidiInMsgCb", callback != nullptr);
    // Kept only: live notes reach the score engine through the keyboard code already.
    g_midiInCallback = callback;
}

void SQ_SetCallback(SoundEngineCallback callback) {
    LogCall("SQ_SetCallback", callback != nullptr);
    g_callback = callback;
}

int SQ_LoadSoundLib(const char16_t* name) {
    LogCall("SQ_LoadSoundLib", name);
    auto engine = Engine();
    if (!engine) return -1;
    int result = engine->LoadSoundLib(Utf8(name));
    Debug("sound library " + Utf8(name) + " gives " + std::to_string(result));
    return result;
}

// Gives null and a count of 0 both without an engine and while the engine lists no instruments.
// The array belongs to the engine, so the caller must not free it; the cast only drops const to
// fit the exported signature.
SoundLibInstrument* SQ_GetSoundLibInfo(int* count) {
    LogCall("SQ_GetSoundLibInfo");
    auto engine = Engine();
    if (!engine || engine->Instruments().empty()) {
        if (count != nullptr) *count = 0;
        return nullptr;
    }
    if (count != nullptr) *count = static_cast<int>(engine->Instruments().size());
    return const_cast<SoundLibInstrument*>(engine->Instruments().data());
}

void SQ_NotifyMidiInMsg(int what, int value) { LogCall("SQ_NotifyMidiInMsg", what, value); }

void SQ_Terminate(void) {
    LogCall("SQ_Terminate");
    if (auto engine = TakeEngine()) engine->Shutdown();
}

// Only the type reaches the engine; device, channels, restart and option are just logged.
int SQ_SetAudioDevice(int type, int device, int channels, int restart, int option) {
    LogCall("SQ_SetAudioDevice", type, device, channels, restart, option);
    auto engine = Engine();
    return engine ? engine->SetAudioDevice(type, g_nullBackend.load()) : -1;
}

int SQ_GetAudioDevice(void) {
    LogCall("SQ_GetAudioDevice");
    auto engine = Engine();
    return engine ? engine->AudioDevice() : SQ_DEVICE_MME;
}

int SQ_IsAsioInstalled(void) {
    LogCall("SQ_IsAsioInstalled");
    return winplat::ListAsioDrivers().empty() ? 0 : 1;
}

void SQ_CloseAudioDevice(void) {
    LogCall("SQ_CloseAudioDevice");
    if (auto engine = Engine()) engine->CloseAudioDevice();
}

void SQ_SetChannelVolume(int volume, int channel, int port) {
    LogCall("SQ_SetChannelVolume", volume, channel, port);
    if (auto engine = Engine()) engine->SetChannelVolume(volume, channel, port);
}

int SQ_GetChannelVolume(int channel, int port) {
    LogCall("SQ_GetChannelVolume", channel, port);
    auto engine = Engine();
    return engine ? engine->ChannelVolume(channel, port) : 0;
}

void SQ_SetChannelFxLevel(int effect, int level, int channel, int port) {
    LogCall("SQ_SetChannelFxLevel", effect, level, channel, port);
    // Effect 2 is the reverb send; the engine has no other per-channel send.
    if (effect != 2) return;
    if (auto engine = Engine()) engine->SetChannelReverb(level, channel, port);
}

void SQ_SetChannelMute(int mute, int channel, int port) {
    LogCall("SQ_SetChannelMute", mute, channel, port);
    if (auto engine = Engine()) engine->SetChannelMute(mute != 0, channel, port);
}

int SQ_GetChannelMute(int channel, int port) {
    LogCall("SQ_GetChannelMute", channel, port);
    auto engine = Engine();
    return engine && engine->ChannelMute(channel, port) ? 1 : 0;
}

void SQ_SetChannelProgram(int drumKit, int bank, int program, int channel, int port) {
    LogCall("SQ_SetChannelProgram", drumKit, bank, program, channel, port);
    if (auto engine = Engine()) engine->SetChannelProgram(drumKit != 0, bank, program, channel, port);
}

void SQ_SetMasterVolume(int volume) {
    LogCall("SQ_SetMasterVolume", volume);
    if (auto engine = Engine()) engine->SetMasterVolume(volume);
}

int SQ_GetSpeakerVolume(void) {
    LogCall("SQ_GetSpeakerVolume");
    auto engine = Engine();
    return engine ? engine->SpeakerVolume() : 100;
}

void SQ_SetSpeakerVolume(int volume) {
    LogCall("SQ_SetSpeakerVolume", volume);
    if (auto engine = Engine()) engine->SetSpeakerVolume(volume);
}

void SQ_SetRealtimeVolume(float volume) {
    LogCall("SQ_SetRealtimeVolume", static_cast<double>(volume));
    if (auto engine = Engine()) engine->SetRealtimeVolume(volume);
}

MidiFileInfo* SQ_GetMidInfo(void) {
    LogCall("SQ_GetMidInfo");
    // Fetched before the lock below because Engine() takes g_mutex itself. Without an engine the
    // record is cleared, so the caller gets a valid pointer in either case. It is the same static
    // record each time, and the next call overwrites it.
    auto engine = Engine();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (engine) engine->FillMidiInfo(&g_midiInfo);
    else g_midiInfo = MidiFileInfo{};
    return &g_midiInfo;
}

// Reads three bytes whatever the status, so the caller must supply all three even for a MIDI
// message with one data byte. A null message is logged with the port alone and sends nothing.
void SQ_MidiOutShortMsg(const uint8_t message[3], int port) {
    if (message == nullptr) {
        LogCall("SQ_MidiOutShortMsg", port);
        return;
    }
    LogCall("SQ_MidiOutShortMsg", int(message[0]), int(message[1]), int(message[2]), port);
    if (auto engine = Engine()) engine->LiveMessage(message[0], message[1], message[2], port);
}

int SQ_OpenMidiFile(const char16_t* path, int practice, int reserved) {
    LogCall("SQ_OpenMidiFile", path, practice, reserved);
    auto engine = Engine();
    if (!engine) return -1;
    int result = engine->OpenMidiFile(path);
    if (result != 0) Debug("song " + Utf8(path) + " did not open");
    return result;
}

void SQ_CloseMidiFile(int reserved) {
    LogCall("SQ_CloseMidiFile", reserved);
    if (auto engine = Engine()) engine->CloseMidiFile();
}

// Hands the engine a fresh list, so the caller's array is not needed afterwards. Null, or a count
// of 0 or less, still calls SetMeasures, with an empty list. A count of 250000 is cut to 100000
// entries, and the array must hold as many entries as are read.
void SQ_SetScorePartInfo(const ScorePartInfo* measures, int count) {
    LogCall("SQ_SetScorePartInfo", count);
    auto engine = Engine();
    if (!engine) return;
    std::vector<sonteq::MeasureSpan> spans;
    if (measures != nullptr && count > 0) {
        spans.reserve(static_cast<size_t>(std::min(count, kMaxMeasures)));
        for (int i = 0; i < count && i < kMaxMeasures; ++i)
            spans.push_back({measures[i].startTime, measures[i].endTime, measures[i].beatsPerMeasure});
    }
    engine->SetMeasures(std::move(spans));
}

void SQ_Play(void) {
    LogCall("SQ_Play");
    if (auto engine = Engine()) engine->Play();
}

void SQ_Pause(int reserved) {
    LogCall("SQ_Pause", reserved);
    if (auto engine = Engine()) engine->Pause();
}

void SQ_Seek(int ms) {
    LogCall("SQ_Seek", ms);
    if (auto engine = Engine()) engine->Seek(ms);
}

int SQ_GetCurBpm(void) {
    LogCall("SQ_GetCurBpm");
    auto engine = Engine();
    return engine ? engine->CurrentBpm() : 0;
}

void SQ_SetBpmDelta(int delta) {
    LogCall("SQ_SetBpmDelta", delta);
    if (auto engine = Engine()) engine->SetBpmDelta(delta);
}

void SQ_SetKeyShift(int semitones) {
    LogCall("SQ_SetKeyShift", semitones);
    if (auto engine = Engine()) engine->SetKeyShift(semitones);
}

// Logged after the record is filled, so the entry shows the values the caller receives. Without an
// engine the caller gets fixed values rather than an untouched record.
void SQ_GetMetronomeInfo(MetronomeInfo* info) {
    if (info == nullptr) {
        LogCall("SQ_GetMetronomeInfo");
        return;
    }
    if (auto engine = Engine()) engine->GetMetronome(info);
    else *info = MetronomeInfo{0, 15, 0, 33, 64, 0, 0};
    LogMetronome("SQ_GetMetronomeInfo", info);
}

void SQ_SetMetronomeInfo(const MetronomeInfo* info) {
    LogMetronome("SQ_SetMetronomeInfo", info);
    if (info == nullptr) return;
    if (auto engine = Engine()) engine->SetMetronome(*info);
}

// The format is only logged. A null or empty path gives -1 here, before the engine is asked.
int SQ_RecordStart(const char16_t* path, int format) {
    LogCall("SQ_RecordStart", path, format);
    auto engine = Engine();
    if (!engine || path == nullptr || path[0] == u'\0') return -1;
    int result = engine->RecordStart(Utf8(path));
    if (result != 0) Debug("recording " + Utf8(path) + " could not be created");
    return result;
}

void SQ_RecordStop(void) {
    LogCall("SQ_RecordStop");
    if (auto engine = Engine()) engine->RecordStop();
}

// Makes no log entry, so polling it leaves the call log unchanged.
int SQ_GetRecordError(void) {
    auto engine = Engine();
    return engine ? engine->RecordError() : 0;
}

// -1 marks a missing effect, which keeps it apart from an effect with 0 parameters.
int SQ_FxGetParamNum(int effect) {
    LogCall("SQ_FxGetParamNum", effect);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->ParamCount() : -1;
}

const char16_t* SQ_FxGetParamName(int effect, int index) {
    LogCall("SQ_FxGetParamName", effect, index);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->ParamName(index) : kEmptyText;
}

const char16_t* SQ_FxGetParamDisplay(int effect, int index) {
    LogCall("SQ_FxGetParamDisplay", effect, index);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->ParamDisplay(index) : kEmptyText;
}

float SQ_FxGetParamValue(int effect, int index) {
    LogCall("SQ_FxGetParamValue", effect, index);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->Value(index) : -1.0f;
}

void SQ_FxSetParamValue(int effect, int index, float value) {
    LogCall("SQ_FxSetParamValue", effect, index, static_cast<double>(value));
    if (EffectRef unit = FindEffect(effect)) unit->SetValue(index, value);
}

int SQ_FxGetBypass(int effect) {
    LogCall("SQ_FxGetBypass", effect);
    EffectRef unit = FindEffect(effect);
    return unit && unit->Bypassed() ? 1 : 0;
}

void SQ_FxSetBypass(int effect, int bypass) {
    LogCall("SQ_FxSetBypass", effect, bypass);
    if (EffectRef unit = FindEffect(effect)) unit->SetBypass(bypass != 0);
}

void SQ_FxInitPrograms(int effect) {
    LogCall("SQ_FxInitPrograms", effect);
    if (EffectRef unit = FindEffect(effect)) unit->ClearPrograms();
}

// The values are not logged. A std::u16string cannot be built from a null pointer, so a null name
// becomes an empty one.
void SQ_FxAddProgram(int effect, const char16_t* name, const float* values) {
    LogCall("SQ_FxAddProgram", effect, name);
    if (EffectRef unit = FindEffect(effect)) unit->AddProgram(name == nullptr ? std::u16string() : std::u16string(name), values);
}

int SQ_FxGetNumPrograms(int effect) {
    LogCall("SQ_FxGetNumPrograms", effect);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->ProgramCount() : 0;
}

const char16_t* SQ_FxGetProgramName(int effect, int index) {
    LogCall("SQ_FxGetProgramName", effect, index);
    EffectRef unit = FindEffect(effect);
    return unit ? unit->ProgramName(index) : kEmptyText;
}

void SQ_FxSetCurrentProgram(int effect, int index) {
    LogCall("SQ_FxSetCurrentProgram", effect, index);
    if (EffectRef unit = FindEffect(effect)) unit->SetCurrentProgram(index);
}

int SQ_EncodeMp3(const char16_t* wavPath, const char16_t* mp3Path) {
    LogCall("SQ_EncodeMp3", wavPath, mp3Path);
    if (wavPath == nullptr || mp3Path == nullptr) return -1;
    return sonteq::EncodeWavToMp3(Utf8(wavPath), Utf8(mp3Path)) ? 0 : -1;
}

// Also turns the call log on. Call it before SQ_SetAudioDevice, which reads the flag; a device
// that is already open is not changed.
void SQT_UseNullBackend(void) {
    g_nullBackend = true;
    TheCallLog().Enable();
}

void SQT_UseDeviceBackends(void) { g_nullBackend = false; }

// Steps the null output by ms and returns the level AdvanceNull measures, or 0 without an engine.
// With a WAV file open, each rendered block is also appended to it; otherwise the sink stays empty
// and the engine skips it.
float SQT_Advance(int ms) {
    auto engine = Engine();
    if (!engine) return 0.0f;
    std::lock_guard<std::mutex> lock(g_wavMutex);
    sonteq::RenderSink sink;
    if (g_wav.IsOpen())
        sink = [](const float* left, const float* right, int frames) { g_wav.Append(left, right, frames); };
    return engine->AdvanceNull(ms, sink);
}

void SQT_WaitIdle(void) {
    if (auto engine = Engine()) engine->WaitIdle();
}

float SQT_TakeLimiterGain(void) {
    auto engine = Engine();
    return engine ? engine->TakeLimiterGain() : 1.0f;
}

void SQT_ClearLog(void) { TheCallLog().Clear(); }

const char* SQT_Log(void) { return TheCallLog().Text(); }

// Closes the previous file first, so a null or empty path just ends the current one. A new file
// takes the running engine's sample rate, or 48000 without an engine. Call it after SQ_Init, as a
// later engine with another rate does not change a file that is already open.
int SQT_SetWavFile(const char* path) {
    std::lock_guard<std::mutex> lock(g_wavMutex);
    g_wav.Close();
    if (path == nullptr || path[0] == '\0') return 0;
    int rate = 48000;
    {
        std::lock_guard<std::mutex> engineLock(g_mutex);
        if (g_engine) rate = static_cast<int>(g_engine->SampleRate());
    }
    return g_wav.Open(path, rate) ? 0 : -1;
}

}  // extern "C"
