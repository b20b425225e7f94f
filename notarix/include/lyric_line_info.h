// One line of lyrics with the times of its characters, as handed to hosts.
#ifndef NOTARIX_LYRIC_LINE_INFO_H
#define NOTARIX_LYRIC_LINE_INFO_H

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
typedef uint_least16_t char16_t;
#endif

#define NX_LYRIC_LINE_CHARS 256
#define NX_LYRIC_SYLLABLE_UNITS 10

#pragma pack(push, 1)
// Little-endian, zero-filled when made; times in milliseconds.
typedef struct LyricLineInfo {
    // Slot i: the syllable whose first character is character i of the line (mode 3).
    char16_t syllables[NX_LYRIC_LINE_CHARS][NX_LYRIC_SYLLABLE_UNITS];
    char16_t text[NX_LYRIC_LINE_CHARS];
    int32_t startTime;
    int32_t endTime;
    int32_t charStart[NX_LYRIC_LINE_CHARS];
    int32_t charEnd[NX_LYRIC_LINE_CHARS];
    int32_t verse;
    int32_t lineType;
    // Mode 3: characters up to and including the first character of the last syllable.
    int32_t lastSyllableChars;
} LyricLineInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(LyricLineInfo) == 7700, "LyricLineInfo is a fixed host record");
static_assert(offsetof(LyricLineInfo, text) == 5120, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, startTime) == 5632, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, endTime) == 5636, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, charStart) == 5640, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, charEnd) == 6664, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, verse) == 7688, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, lineType) == 7692, "LyricLineInfo layout");
static_assert(offsetof(LyricLineInfo, lastSyllableChars) == 7696, "LyricLineInfo layout");
#endif

#endif
