/*
 * Maps a status byte to a kind number from 0 to 7, and that number or a controller number to fixed
 * text. The tables are plain arrays read without a range check, so the lookups depend on the index
 * being brought into range first: messageKind can return nothing outside 0..7, and controllerName
 * keeps seven bits. The returned pointers refer to string literals, so they stay valid for the
 * whole run and the caller must not free them. No state is kept, so the functions can be called
 * from several threads at once.
 */
#include "audio/midi_names.h"

namespace {

// Indexed by the result of messageKind, so the order is fixed: entries 0 to 6 follow the upper
// half of the status byte from 8 to 14, and entry 7 takes whatever is left. Entry 3 must remain
// the control change, because the MIDI log compares the kind with 3 before it adds a controller
// name.
constexpr const char* kMessageKindNames[8] = {
    "Note off",
    "Note on",
    "Aftertouch",
    "Control Change",
    "Program Change",
    "After-touch",
    "Pitch Bend Change",
    "_UNKNOWN_",
};

// The MIDI 1.0 control change table, by controller number.
constexpr const char* kControllerNames[128] = {
    "Bank Select",  // 0
    "Modulation Wheel or Lever",  // 1
    "Breath Controller",  // 2
    "Undefined",  // 3
    "Foot Controller",  // 4
    "Portamento Time",  // 5
    "Data Entry MSB",  // 6
    "Channel Volume (formerly Main Volume)",  // 7
    "Balance",  // 8
    "Undefined",  // 9
    "Pan",  // 10
    "Expression Controller",  // 11
    "Effect Control 1",  // 12
    "Effect Control 2",  // 13
    "Undefined",  // 14
    "Undefined",  // 15
    "General Purpose Controller 1",  // 16
    "General Purpose Controller 2",  // 17
    "General Purpose Controller 3",  // 18
    "General Purpose Controller 4",  // 19
    "Undefined",  // 20
    "Undefined",  // 21
    "Undefined",  // 22
    "Undefined",  // 23
    "Undefined",  // 24
    "Undefined",  // 25
    "Undefined",  // 26
    "Undefined",  // 27
    "Undefined",  // 28
    "Undefined",  // 29
    "Undefined",  // 30
    "Undefined",  // 31
    "LSB for Control 0 (Bank Select)",  // 32
    "LSB for Control 1 (Modulation Wheel or Lever)",  // 33
    "LSB for Control 2 (Breath Controller)",  // 34
    "LSB for Control 3 (Undefined)",  // 35
    "LSB for Control 4 (Foot Controller)",  // 36
    "LSB for Control 5 (Portamento Time)",  // 37
    "LSB for Control 6 (Data Entry)",  // 38
    "LSB for Control 7 (Channel Volume, formerly Main Volume)",  // 39
    "LSB for Control 8 (Balance)",  // 40
    "LSB for Control 9 (Undefined)",  // 41
    "LSB for Control 10 (Pan)",  // 42
    "LSB for Control 11 (Expression Controller)",  // 43
    "LSB for Control 12 (Effect control 1)",  // 44
    "LSB for Control 13 (Effect control 2)",  // 45
    "LSB for Control 14 (Undefined)",  // 46
    "LSB for Control 15 (Undefined)",  // 47
    "LSB for Control 16 (General Purpose Controller 1)",  // 48
    "LSB for Control 17 (General Purpose Controller 2)",  // 49
    "LSB for Control 18 (General Purpose Controller 3)",  // 50
    "LSB for Control 19 (General Purpose Controller 4)",  // 51
    "LSB for Control 20 (Undefined)",  // 52
    "LSB for Control 21 (Undefined)",  // 53
    "LSB for Control 22 (Undefined)",  // 54
    "LSB for Control 23 (Undefined)",  // 55
    "LSB for Control 24 (Undefined)",  // 56
    "LSB for Control 25 (Undefined)",  // 57
    "LSB for Control 26 (Undefined)",  // 58
    "LSB for Control 27 (Undefined)",  // 59
    "LSB for Control 28 (Undefined)",  // 60
    "LSB for Control 29 (Undefined)",  // 61
    "LSB for Control 30 (Undefined)",  // 62
    "LSB for Control 31 (Undefined)",  // 63
    "Damper Pedal on/off (Sustain)",  // 64
    "Portamento On/Off",  // 65
    "Sostenuto On/Off",  // 66
    "Soft Pedal On/Off",  // 67
    "Legato Footswitch",  // 68
    "Hold 2",  // 69
    "Sound Controller 1 (default: Sound Variation)",  // 70
    "Sound Controller 2 (default: Timbre/Harmonic Intens.)",  // 71
    "Sound Controller 3 (default: Release Time)",  // 72
    "Sound Controller 4 (default: Attack Time)",  // 73
    "Sound Controller 5 (default: Brightness)",  // 74
    "Sound Controller 6 (default: Decay Time - see MMA RP-021)",  // 75
    "Sound Controller 7 (default: Vibrato Rate - see MMA RP-021)",  // 76
    "Sound Controller 8 (default: Vibrato Depth - see MMA RP-021)",  // 77
    "Sound Controller 9 (default: Vibrato Delay - see MMA RP-021)",  // 78
    "Sound Controller 10 (default undefined - see MMA RP-021)",  // 79
    "General Purpose Controller 5",  // 80
    "General Purpose Controller 6",  // 81
    "General Purpose Controller 7",  // 82
    "General Purpose Controller 8",  // 83
    "Portamento Control",  // 84
    "Undefined",  // 85
    "Undefined",  // 86
    "Undefined",  // 87
    "High Resolution Velocity Prefix",  // 88
    "Undefined",  // 89
    "Undefined",  // 90
    "Effects 1 Depth",  // 91
    "Effects 2 Depth",  // 92
    "Effects 3 Depth",  // 93
    "Effects 4 Depth",  // 94
    "Effects 5 Depth",  // 95
    "Data Inc(Data Entry +1)",  // 96
    "Data Dec(Data Entry -1)",  // 97
    "NRPN - LSB",  // 98
    "NRPN - MSB",  // 99
    "RPN - LSB*",  // 100
    "RPN - MSB*",  // 101
    "Undefined",  // 102
    "Undefined",  // 103
    "Undefined",  // 104
    "Undefined",  // 105
    "Undefined",  // 106
    "Undefined",  // 107
    "Undefined",  // 108
    "Undefined",  // 109
    "Undefined",  // 110
    "Undefined",  // 111
    "Undefined",  // 112
    "Undefined",  // 113
    "Undefined",  // 114
    "Undefined",  // 115
    "Undefined",  // 116
    "Undefined",  // 117
    "Undefined",  // 118
    "Undefined",  // 119
    "[MM] All Sound Off",  // 120
    "[MM] Reset All Controllers",  // 121
    "[MM] Local Control On/Off",  // 122
    "[MM] All Notes Off",  // 123
    "[MM] Omni Mode Off (+ all notes off)",  // 124
    "[MM] Omni Mode On (+ all notes off)",  // 125
    "[MM] Mono Mode On (+ poly off, + all notes off)",  // 126
    "[MM] Poly Mode On (+ mono off, +all notes off)",  // 127
};

}  // namespace

// The upper four bits of a channel message give its kind and the lower four its channel, so
// dividing by 16 drops the channel. For 0x9E, which is 158, 158 / 16 is 9 and 9 - 8 is 1, a
// note-on. For 0xB0, which is 176, the result is 11 - 8 = 3, a control change.
int messageKind(int status) {
    // Bits above the lowest eight are ignored: 0x190 counts as 0x90, and -1 becomes 0xFF and so
    // kind 7.
    status &= 0xFF;
    // The lower bound matters for the table lookup: a data byte such as 0x40 would otherwise give
    // 4 - 8 = -4, an index before the start of the array. System messages from 0xF0 up give 7.
    return status >= 0x80 && status <= 0xEF ? status / 16 - 8 : 7;
}

// Accepts whatever int it is given, since messageKind has already reduced it to a valid index.
const char* messageKindName(int status) { return kMessageKindNames[messageKind(status)]; }

// The mask matches the 128 entries of the table, so no number can read past its end: 200 becomes
// 72, the release time controller, and -1 becomes 127.
const char* controllerName(int controller) { return kControllerNames[controller & 0x7F]; }
