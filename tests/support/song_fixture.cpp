/*
 * Builds a staff in memory as a loader would leave it. Tempo, meter, key and song end are set
 * first, then the score data is prepared, and last the track gets one part for each measure in the
 * meter map. That order matters, because the parts are made from the prepared map's entries.
 */
#include "tests/support/song_fixture.h"

#include "midi/score_data.h"

namespace testsupport {

std::unique_ptr<CKMidiStaff> MakeSmallSong(const SmallSongOptions& options) {
    auto staff = std::make_unique<CKMidiStaff>();
    staff->scoreData = staff->NewScoreData();
    ScoreData& song = *staff->scoreData;
    song.ticksPerQuarter = options.ticksPerQuarter;
    const uint8_t tempo[3] = {static_cast<uint8_t>(options.usPerQuarter >> 16),
                              static_cast<uint8_t>(options.usPerQuarter >> 8),
                              static_cast<uint8_t>(options.usPerQuarter)};
    song.AddTempoEvent(0, tempo, 3);
    // The meter event holds the denominator as a power of two: 8 gives exponent 3.
    uint8_t exponent = 0;
    while ((1 << exponent) < options.denominator) ++exponent;
    const uint8_t meter[4] = {static_cast<uint8_t>(options.numerator), exponent, 24, 8};
    song.AddTimeSignature(0, meter, 4);
    const uint8_t key[2] = {0, 0};
    song.AddKeySignature(0, key, 2);
    // For 6/8 at 120 ticks this is 120 * 6 * 4 / 8 = 360.
    const int ticksPerMeasure = options.ticksPerQuarter * options.numerator * 4 / options.denominator;
    song.songEndTick = ticksPerMeasure * options.measures;
    song.PrepareAfterLoad();

    auto* track = new CKScoreTrack(staff.get());
    staff->tracks.emplace_back(track);
    staff->auxList.push_back(0);
    for (const auto& entry : song.meterMap->entries) {
        for (int k = 0; k < entry->measureCount; ++k) {
            auto* part = new CKScorePart;
            part->SetMeasure(track, k, entry.get());
            // k counts from the meter entry's start, the index from the song's.
            part->index = entry->firstMeasure + k;
            track->parts.emplace_back(part);
        }
    }
    return staff;
}

CKScoreTrack* FirstTrack(CKMidiStaff& staff) {
    return staff.tracks.empty() ? nullptr : staff.tracks.front().get();
}

}  // namespace testsupport
