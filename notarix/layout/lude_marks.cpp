// Layout: adds prelude, interlude and postlude ranges from the rap track's section marks or its verses.
#include "layout/midi_staff.h"
#include "midi/mng_lude.h"
#include "midi/mng_lyric.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace {

// Adds ranges to the song's lude list, guided by the lyric group of the first rap track. While the
// list is empty, the syllables' section flags are turned into verses with a prelude, interludes
// and a postlude around them. When it already has entries, only the stretches before the first
// verse and after the last are added. Without a rap track or syllables nothing changes and the
// result is 0.
constexpr uint8_t kPrelude = 1;
constexpr uint8_t kInterlude = 20;
constexpr uint8_t kPostlude = 80;
// The letter's value is 100, so verse types run from 100 to 109, one for each verse number.
constexpr uint8_t kFirstVerse = 'd';
constexpr uint8_t kLastVerse = 109;
constexpr uint16_t kSectionStart = 0x40;
constexpr uint16_t kSectionEnd = 0x80;
constexpr int kImportLayer = 1;

}  // namespace

int CKMidiStaff::AddLudeMarks() {
    if (!scoreData || !scoreData->lyrics) return 0;
    const CKScoreTrack* rap = FirstRapTrack();
    if (rap == nullptr) return 0;
    CKMngLyric* lyrics = scoreData->lyrics.get();
    const LyricGroup* group = lyrics->FindGroup(rap->lyricVerse);
    if (group == nullptr || group->syllables.empty()) return 0;
    ScoreData* song = scoreData.get();
    CKMngLude* ludes = GetLudeManager();

    if (ludes->entries.empty()) {
        // The end of the last range added, where the next one begins. With a start flag at 10, an
        // end at 50 and a start at 60, the ranges are prelude 0 to 10, verse 10 to 50 and
        // interlude 50 to 60.
        int32_t t = 0;
        int verse = 0;
        for (const auto& syllable : group->syllables) {
            const LyricText* text = lyrics->FindText(syllable, group->groupId, kImportLayer);
            if (text == nullptr) continue;
            const int32_t time = song->TickToTime(syllable->tick);
            if (text->flags & kSectionStart) {
                if (verse == 0) song->AddLude(t, time, kPrelude, "-Prelude-");
                else song->AddLude(t, time, kInterlude, "-Interlude-");
                t = time;
            }
            if (text->flags & kSectionEnd) {
                song->AddLude(t, time, static_cast<uint8_t>(kFirstVerse + verse), nullptr);
                ++verse;
                t = time;
            }
        }
        song->AddLude(t, song->songEndTime, kPostlude, "-Postlude-");
        return 1;
    }

    int32_t preludeEnd = -1;
    int32_t postludeStart = -1;
    bool firstVerse = true;
    for (const auto& entry : ludes->entries) {
        if (entry->type < kFirstVerse || entry->type > kLastVerse) continue;
        if (firstVerse && entry->start > 0) preludeEnd = entry->start;
        firstVerse = false;
        entry->label.reset();
        // Overwritten by each verse, so the last in the list decides; -1 means it reaches the
        // song's end and no postlude is needed.
        postludeStart = entry->end < song->songEndTime ? entry->end : -1;
    }
    if (preludeEnd > 0) song->AddLude(0, preludeEnd, kPrelude, "-Prelude-");
    if (postludeStart >= 0) song->AddLude(postludeStart, song->songEndTime, kPostlude, "-Postlude-");
    return 1;
}
