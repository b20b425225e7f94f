/* Public C interface of the sound engine: synthesis, the song player and the mixer. */
#ifndef PLATFORM_SOUND_SONTEQ_H
#define PLATFORM_SOUND_SONTEQ_H

#include <stddef.h>
#include <stdint.h>

#include "notarix.h"

#if defined(__GNUC__)
#define SQ_API __attribute__((visibility("default")))
#else
#define SQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Messages given to the engine callback: wParam = port * 256 + channel for the channel ones. */
enum {
    SQ_MSG_CHANNEL_REVERB = 1287,
    SQ_MSG_CHANNEL_PROGRAM = 1288,
    SQ_MSG_CHANNEL_VOLUME = 1289,
    SQ_MSG_PLAY_POSITION = 1293,
    SQ_MSG_SONG_LOADED = 1295,
    SQ_MSG_PLAYER_STATE = 1305
};

/* Player states of message 1305. */
enum { SQ_PLAYER_CLOSED = 0, SQ_PLAYER_PAUSED = 1, SQ_PLAYER_PLAYING = 2 };

/* Device types of SQ_SetAudioDevice. */
enum { SQ_DEVICE_REOPEN = -1, SQ_DEVICE_MME = 1, SQ_DEVICE_WASAPI = 3, SQ_DEVICE_ASIO = 4 };

/* The keyboard port: live notes and metronome clicks. */
#define SQ_KEYBOARD_PORT 128
#define SQ_MAX_PORTS 192
#define SQ_INSTRUMENT_NAME_UNITS 64

typedef void (*SoundEngineCallback)(int32_t code, int32_t wParam, int32_t lParam);

#pragma pack(push, 1)

typedef struct SoundEngineConfig {
    int32_t frameLength;
    int32_t preBufferCount;
    int32_t reserved1; /* 7 */
    int32_t reserved2;
    int32_t channelEffect;
    int32_t reserved3;
    int32_t reserved4;
    int32_t reserved5;
    int32_t reserved6;
    int32_t samplingRate;
} SoundEngineConfig;

/* One instrument of the loaded sound library; a drum kit has drumKit 1 and its kit bank. */
typedef struct SoundLibInstrument {
    int32_t bank;
    int32_t program;
    int32_t drumKit;
    char16_t name[SQ_INSTRUMENT_NAME_UNITS];
    uint8_t reserved[3116];
} SoundLibInstrument;

/* The loaded song: its tracks and the ports its events use. */
typedef struct MidiFileInfo {
    int32_t trackCount;
    int32_t ports[SQ_MAX_PORTS];
    int32_t portCount;
    int32_t division;
    int32_t lengthMs;
} MidiFileInfo;

/* Metronome clicks on the keyboard port from startMs up to, not including, endMs. */
typedef struct MetronomeInfo {
    int32_t on;
    uint8_t channel;
    uint8_t reserved;
    uint8_t note;
    uint8_t velocity;
    int32_t startMs;
    int32_t endMs;
} MetronomeInfo;

#pragma pack(pop)

#ifdef __cplusplus
#define SQ_STATIC_ASSERT static_assert
#else
#define SQ_STATIC_ASSERT _Static_assert
#endif
SQ_STATIC_ASSERT(sizeof(SoundEngineConfig) == 40, "SoundEngineConfig is ten ints");
SQ_STATIC_ASSERT(offsetof(SoundEngineConfig, samplingRate) == 36, "sampling rate is the tenth int");
SQ_STATIC_ASSERT(sizeof(SoundLibInstrument) == 3256, "instrument records are 3256 bytes apart");
SQ_STATIC_ASSERT(offsetof(SoundLibInstrument, program) == 4, "program at byte 4");
SQ_STATIC_ASSERT(offsetof(SoundLibInstrument, drumKit) == 8, "drum flag at byte 8");
SQ_STATIC_ASSERT(offsetof(SoundLibInstrument, name) == 12, "name at byte 12");
SQ_STATIC_ASSERT(offsetof(MidiFileInfo, ports) == 4, "ports from byte 4");
SQ_STATIC_ASSERT(offsetof(MidiFileInfo, portCount) == 772, "port count at byte 772");
SQ_STATIC_ASSERT(sizeof(MetronomeInfo) == 16, "metronome record is 16 bytes");
SQ_STATIC_ASSERT(offsetof(MetronomeInfo, note) == 6, "metronome note at byte 6");
SQ_STATIC_ASSERT(offsetof(MetronomeInfo, velocity) == 7, "metronome velocity at byte 7");
SQ_STATIC_ASSERT(offsetof(MetronomeInfo, startMs) == 8, "metronome start at byte 8");
SQ_STATIC_ASSERT(offsetof(MetronomeInfo, endMs) == 12, "metronome end at byte 12");
#undef SQ_STATIC_ASSERT

/* Start-up and shutdown */
SQ_API int OBAPI_Command(int command, int value);
SQ_API int SQ_IsSoundInstalled(int kind, const char16_t* folder);
SQ_API void SQ_SetDbFile(const char16_t* path);
SQ_API int SQ_Init(const SoundEngineConfig* config);
SQ_API int SQ_TceUIInit(int value);
SQ_API int SQ_GetTceParametersFromFile(const char16_t* folder);
SQ_API void SQ_SetMicMixEnable(int enable);
SQ_API void SQ_AddMidiInMsgCb(MidiMsgCallback callback);
SQ_API void SQ_SetCallback(SoundEngineCallback callback);
SQ_API int SQ_LoadSoundLib(const char16_t* name);
SQ_API SoundLibInstrument* SQ_GetSoundLibInfo(int* count);
SQ_API void SQ_NotifyMidiInMsg(int what, int value);
SQ_API void SQ_Terminate(void);

/* Audio device */
SQ_API int SQ_SetAudioDevice(int type, int device, int channels, int restart, int option);
SQ_API int SQ_GetAudioDevice(void);
SQ_API int SQ_IsAsioInstalled(void);
SQ_API void SQ_CloseAudioDevice(void);

/* Mixer; volumes and levels 0..127 */
SQ_API void SQ_SetChannelVolume(int volume, int channel, int port);
SQ_API int SQ_GetChannelVolume(int channel, int port);
SQ_API void SQ_SetChannelFxLevel(int effect, int level, int channel, int port);
SQ_API void SQ_SetChannelMute(int mute, int channel, int port);
SQ_API int SQ_GetChannelMute(int channel, int port);
SQ_API void SQ_SetChannelProgram(int drumKit, int bank, int program, int channel, int port);
SQ_API void SQ_SetMasterVolume(int volume);
SQ_API int SQ_GetSpeakerVolume(void);
SQ_API void SQ_SetSpeakerVolume(int volume);
SQ_API void SQ_SetRealtimeVolume(float volume);
SQ_API MidiFileInfo* SQ_GetMidInfo(void);

/* Live notes: status, data 1, data 2 */
SQ_API void SQ_MidiOutShortMsg(const uint8_t message[3], int port);

/* Song player; times are song milliseconds */
SQ_API int SQ_OpenMidiFile(const char16_t* path, int practice, int reserved);
SQ_API void SQ_CloseMidiFile(int reserved);
SQ_API void SQ_SetScorePartInfo(const ScorePartInfo* measures, int count);
SQ_API void SQ_Play(void);
SQ_API void SQ_Pause(int reserved);
SQ_API void SQ_Seek(int ms);
SQ_API int SQ_GetCurBpm(void);
SQ_API void SQ_SetBpmDelta(int delta);
SQ_API void SQ_SetKeyShift(int semitones);
SQ_API void SQ_GetMetronomeInfo(MetronomeInfo* info);
SQ_API void SQ_SetMetronomeInfo(const MetronomeInfo* info);

/* Output recording */
SQ_API int SQ_RecordStart(const char16_t* path, int format);
SQ_API void SQ_RecordStop(void);
/* The system error number (errno) of the last recording: why it could not start, or the first
   write that failed while it ran or stopped (a full disk); 0 when it was written whole. */
SQ_API int SQ_GetRecordError(void);

/* Effects: e = effect number, i = parameter or program index */
SQ_API int SQ_FxGetParamNum(int effect);
SQ_API const char16_t* SQ_FxGetParamName(int effect, int index);
SQ_API const char16_t* SQ_FxGetParamDisplay(int effect, int index);
SQ_API float SQ_FxGetParamValue(int effect, int index);
SQ_API void SQ_FxSetParamValue(int effect, int index, float value);
SQ_API int SQ_FxGetBypass(int effect);
SQ_API void SQ_FxSetBypass(int effect, int bypass);
SQ_API void SQ_FxInitPrograms(int effect);
SQ_API void SQ_FxAddProgram(int effect, const char16_t* name, const float* values);
SQ_API int SQ_FxGetNumPrograms(int effect);
SQ_API const char16_t* SQ_FxGetProgramName(int effect, int index);
SQ_API void SQ_FxSetCurrentProgram(int effect, int index);

#ifdef __cplusplus
}
#endif

#endif
