/*
 * Takes the bytes through a full round trip: load, walk, write, load again, walk again, write
 * again. The two written buffers must match, while the input itself is never compared, as writing
 * may put it in another form. All of it runs in memory, and input that does not load ends the run
 * early without a failure.
 */
#include "tests/fuzz/midi_load_entry.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "midi/midi_stream.h"
#include "tests/fuzz/song_data_entry.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "midi fuzz invariant broken: %s\n", what);
    std::abort();
}

int Load(const uint8_t* data, size_t size, CMidiStream* stream, bool includeRap) {
    MidiFileStream file;
    if (!file.OpenMemory(data, size)) return -1;
    MidiArchive archive(&file, 1);
    return stream->Serialize(&archive, includeRap);
}

std::vector<uint8_t> Write(CMidiStream* stream) {
    MidiFileStream file;
    file.OpenMemoryWrite();
    {
        // The inner scope destroys the archive before the buffer is taken, so nothing it might
        // still hold can be missing from the result.
        MidiArchive archive(&file, 0);
        stream->Serialize(&archive, false);
    }
    return file.Buffer();
}

void Walk(const CMidiStream& stream) {
    size_t events = 0;
    for (const CMidiTrack* track = stream.Tracks().FirstTrack(); track; track = track->nextTrack) {
        Check(track->lengthToWrite == track->EventBytes(), "length to write of a read track");
        for (const CMidiEvent* event = track->FirstEvent(); event; event = event->next, ++events) {
            // Even a track's first event needs a predecessor whose next leads back to it; a null
            // prev is a broken list.
            Check(event->linked && event->prev != nullptr && event->prev->next == event, "event links");
            Check(event->time <= stream.SongLength() || stream.SongLength() == 0, "song length");
            CMidiData record;
            event->ToData(&record);
            // A text over 255 bytes passes only when the event's value is something other than -1.
            Check(event->Text().size() <= 255 || event->Value() != -1, "text length");
            (void)event->TypeName();
            (void)event->Kind();
        }
    }
    // The sorted list may leave events out but can never hold more than the tracks do.
    Check(stream.Tracks().TimeSorted().size() <= events, "time-sorted list size");
    uint32_t last = 0;
    for (const CMidiEvent* event : stream.Tracks().TimeSorted()) {
        Check(event->time >= last, "time-sorted order");
        last = event->time;
    }
}

}  // namespace

int FuzzMidiLoad(const uint8_t* data, size_t size) {
    CMidiStream stream;
    if (Load(data, size, &stream, false) != 0) return 0;
    Walk(stream);
    // Runs before Retime, so the song data is built from the stream as it was loaded.
    FuzzSongData(stream);
    stream.Retime(true);
    std::vector<uint8_t> first = Write(&stream);

    CMidiStream again;
    // The input may fail to load, but bytes the stream wrote itself must load, here with rap
    // included.
    Check(Load(first.data(), first.size(), &again, true) == 0, "written file reads back");
    Check(again.Tracks().TrackCount() == stream.Tracks().TrackCount(), "track count after writing");
    Walk(again);
    Check(Write(&again) == first, "writing is stable");
    return 0;
}
