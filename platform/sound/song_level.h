// A song's own level: how loud its notes make it, read from the file (velocities, channel volume
// and expression, how many notes sound at once), and the gain that lifts a quiet song (a solo
// piano piece) towards the level of a band song. A loud song keeps unity: the output's peak
// limiter stays a guard that seldom acts.
#ifndef PLATFORM_SOUND_SONG_LEVEL_H
#define PLATFORM_SOUND_SONG_LEVEL_H

#include "platform/sound/song.h"

namespace sonteq {

// The loudest 50 ms of the song in dB of a model in which one note at full velocity, volume and
// expression counts 0 dB and notes add by their power; very low for a song without notes.
double SongLoudnessDb(const Song& song);

// The linear gain for the song's notes: from 1 (songs at or above the band level) up to
// kMaxSongLift dB for the quietest.
double SongLevelGain(const Song& song);

constexpr double kBandLoudnessDb = -1.0;
constexpr double kMaxSongLiftDb = 3.0;

}  // namespace sonteq

#endif
