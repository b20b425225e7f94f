/*
 * Builds the song data from a loaded stream, prepares it, and checks the tempo, meter and key maps
 * before probing the time conversions. FuzzMidiLoad calls it with a stream that has already been
 * walked. A refused build is accepted only for a reason the stream itself shows. The conversions
 * are mostly called for their own sake: apart from the measure lookup, their answers are not
 * compared with anything.
 */
#include "tests/fuzz/song_data_entry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "midi/midi_core.h"
#include "midi/midi_stream.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "song data fuzz invariant broken: %s\n", what);
    std::abort();
}

// The song-data build refuses a track name of 1000 bytes or more.
bool HasOverlongTrackName(const CMidiStream& stream) {
    // 0x03 is the track name type among MIDI file meta events.
    constexpr uint8_t kTrackName = 0x03;
    constexpr size_t kNameLimit = 1000;
    for (const CMidiTrack* track = stream.Tracks().FirstTrack(); track; track = track->nextTrack)
        for (const CMidiEvent* event = track->FirstEvent(); event; event = event->next)
            if (const CMidiMetaEvent* meta = event->AsMeta())
                if (meta->metaType == kTrackName && meta->data.size() >= kNameLimit) return true;
    return false;
}

}  // namespace

void FuzzSongData(const CMidiStream& stream) {
    CKMidiCore loader;
    loader.Initialize(1u);
    std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromStream(&stream, 0);
    uint16_t division = stream.Header().division;
    // Values 1 to 0x7FFF are ticks per quarter; 0 is unusable and a set top bit means time code.
    const bool ticksPerQuarter = division >= 1 && division <= 0x7FFF;
    Check(!song || ticksPerQuarter, "build of a time-code division");
    // Together with the check above this works both ways: division 96 must build unless a name is
    // too long, and division 0 or 0xE728 must not.
    Check(song || !ticksPerQuarter || HasOverlongTrackName(stream), "build fails only for the division or a long name");
    if (!song) return;
    song->songEndTick = GreatestNoteTrackTick(&stream);
    song->PrepareAfterLoad();

    const auto& tempos = song->tempoMap->entries;
    Check(!tempos.empty() && tempos.front()->startTick == 0, "tempo map starts at tick 0");
    for (size_t i = 0; i < tempos.size(); ++i) {
        Check(tempos[i]->usPerQuarter >= 1 && tempos[i]->msPerTick > 0.0, "usable tempo");
        // Equal start ticks are allowed, so only a step backwards fails.
        if (i > 0) Check(tempos[i]->startTick >= tempos[i - 1]->startTick, "tempo order");
    }
    const auto& meters = song->meterMap->entries;
    Check(!meters.empty() && meters.front()->startTick == 0, "meter map starts at tick 0");
    int64_t measures = 0;
    for (const auto& m : meters) {
        Check(m->ticksPerMeasure >= 1 && m->ticksPerBeat >= 1, "measure and beat lengths");
        // Each entry starts where the measures before it end: entries of 4 and 8 measures begin at
        // 0 and 4, and a third at 12. The sum is kept in 64 bits and clamped for the comparison,
        // as long songs could pass the 32-bit range.
        Check(m->measureCount >= 1 && m->firstMeasure == ClampToInt32(measures), "measure numbering");
        measures += m->measureCount;
    }
    Check(!song->keyMap->entries.empty(), "key map has an entry");

    // Values before the start, around it, at the middle and end of the song, and at the top of the
    // range, where adding to a tick could overflow.
    const int32_t probes[] = {-1, 0, 1, song->songEndTick / 2, song->songEndTick, std::numeric_limits<int32_t>::max()};
    for (int32_t value : probes) {
        int32_t measure = 0, beat = 0, tickInBeat = 0;
        song->TimeToMeasure(value, &measure, &beat, &tickInBeat);
        Check(measure >= 0 && beat >= 0 && tickInBeat >= 0, "measure of a time");
        // The same probe serves as all three arguments, so negative and huge values arrive
        // together.
        song->MeasureToTime(value, value, value);
        song->TickToTime(value);
        song->meterMap->GetMeasureAt(value, nullptr, nullptr, nullptr, nullptr);
        song->GetBalanceKeyAt(value);
        song->FindNoteValue(value, nullptr, nullptr);
    }
    // A song may have no chord list. Where there is one, the two calls change it in place, the
    // second working on the result of the first.
    if (song->chords) {
        song->chords->Transpose(5, -1);
        song->chords->Transpose(0, 1);
    }
}
