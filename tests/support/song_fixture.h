// A small song built in memory: one staff with song data and one empty score track.
#ifndef TESTS_SUPPORT_SONG_FIXTURE_H
#define TESTS_SUPPORT_SONG_FIXTURE_H

#include <memory>

#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace testsupport {

struct SmallSongOptions {
    int ticksPerQuarter = 120;
    int numerator = 4;
    int denominator = 4;       // a power of two
    int measures = 4;
    int usPerQuarter = 500000;  // 120 BPM
};

// Staff with song data (tempo, meter and key maps prepared, song end at the last bar line)
// and one track whose parts are the song's measures. The track is the staff's first track.
std::unique_ptr<CKMidiStaff> MakeSmallSong(const SmallSongOptions& options = {});

// The first track of the staff.
CKScoreTrack* FirstTrack(CKMidiStaff& staff);

}  // namespace testsupport

#endif
