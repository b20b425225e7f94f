/*
 * Drives one input through the song import and aborts where a result breaks a rule. A fresh stream
 * loads the bytes in each mode, and its lyric lines are checked after every load. Mode 3 also
 * loads a second time into the used stream, and mode 2 goes on to build song data, whose syllables
 * are then measured, split and romanized.
 */
#include "tests/fuzz/song_import_entry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "midi/midi_data.h"
#include "midi/midi_stream_ex.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "song import fuzz invariant broken: %s\n", what);
    std::abort();
}

int Load(const uint8_t* data, size_t size, CMidiStreamEx* stream, int mode) {
    MidiFileStream file;
    if (!file.OpenMemory(data, size)) return -2;
    // The file and archive are locals that end with this call, while the stream lives on and is
    // read later.
    MidiArchive archive(&file, 1);
    return stream->Load(&archive, mode);
}

void CheckLines(CMidiStreamEx& stream) {
    for (int set = 0; set < CMidiStreamEx::kLyricSetCount; ++set) {
        // Starting at -1 makes a null array with an untouched count fail the check below.
        int count = -1;
        LyricLineInfo** lines = stream.LyricLines(set, &count);
        Check((lines == nullptr) == (count == 0), "line array and count");
        for (int i = 0; i < count; ++i) {
            const LyricLineInfo* line = lines[i];
            if (line == nullptr) continue;
            const int length = LyricLineLength(*line);
            Check(length > 0 && length < NX_LYRIC_LINE_CHARS, "line length");
            Check(line->lastSyllableChars >= 0 && line->lastSyllableChars <= length, "last syllable");
            for (int c = 0; c < NX_LYRIC_LINE_CHARS; ++c)
                Check(line->syllables[c][NX_LYRIC_SYLLABLE_UNITS - 1] == 0, "syllable slot end");
        }
    }
}

void ExerciseLyrics(ScoreData& song) {
    CKMngLyric* lyrics = song.lyrics.get();
    if (lyrics == nullptr) return;
    char buffer[CKMngLyric::kTextBuffer];
    for (int groupId : lyrics->groupIds) {
        const LyricGroup* group = lyrics->FindGroup(groupId);
        Check(group != nullptr, "group of an id");
        int32_t previous = INT32_MIN;
        for (const auto& syllable : group->syllables) {
            Check(syllable->endTick >= previous, "syllable order");
            previous = syllable->endTick;
            // All lengths are set before the first split, so splitting never starts from the
            // lengths the import gave.
            syllable->lengthTicks = 480;
        }
        for (size_t i = 0; i < group->syllables.size(); ++i) {
            LyricSyllable* syllable = group->syllables[i];
            lyrics->GetChainText(syllable, groupId, 1, buffer);
            if (!lyrics->FitsLineLength(syllable, groupId)) {
                const int pieces = lyrics->SplitSyllable(groupId, static_cast<int>(i));
                Check(pieces > 1, "split of a long syllable");
                // Steps over the pieces just made: a split into 3 at index 4 moves i to 6, and the
                // loop goes on at 7.
                i += static_cast<size_t>(pieces - 1);
            }
        }
    }
    lyrics->BuildRomanization();
}

}  // namespace

int FuzzSongImport(const uint8_t* data, size_t size) {
    for (int mode = 0; mode <= CMidiStreamEx::kMaxMode + 1; ++mode) {
        CMidiStreamEx stream;
        const int result = Load(data, size, &stream, mode);
        // Bytes that cannot be opened end the run without counting as a failure.
        if (result == -2) return 0;
        // The one mode past kMaxMode must be refused with -1.
        Check(result == (mode <= CMidiStreamEx::kMaxMode ? 0 : -1), "load result");
        CheckLines(stream);
        if (mode == 3) {
            Check(Load(data, size, &stream, 3) == 0, "second load");
            CheckLines(stream);
        }
        if (mode != 2) continue;
        CKMidiData loader;
        std::unique_ptr<ScoreData> song = loader.BuildScoreDataFromStream(&stream, 0);
        if (song) ExerciseLyrics(*song);
    }
    return 0;
}
