// Whether a file follows the song-file conventions, and the credits and title of one that follows
// none. Generators write plain text events ("Created by ...", "DURATION: ...") on the first track,
// and band files name their first track after its instrument: neither is a credit or a title there.
// A format-0 file's one track name is the sequence name, so its title.
#include <algorithm>

#include "midi/midi_data.h"
#include "midi/midi_stream.h"

namespace {

// "maker/composer/singer": a plain file's text is a credit only in this split form.
constexpr int kCreditSlashes = 2;

bool IsSplitCredit(const std::vector<uint8_t>& data) {
    return std::count(data.begin(), data.end(), static_cast<uint8_t>('/')) >= kCreditSlashes;
}

}  // namespace

bool HoldsPracticeTracks(const CMidiStream* stream) {
    if (stream == nullptr) return false;
    for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack)
        if (t->etude) return true;
    return false;
}

bool FirstTrackNameIsTitle(const CMidiStream* stream) {
    const CMidiTrack* track = stream != nullptr ? stream->Tracks().FirstTrack() : nullptr;
    if (track == nullptr) return true;
    // A format-0 file's only track name is the sequence name.
    if (stream->Header().format == 0) return true;
    for (const CMidiEvent* e = track->FirstEvent(); e != nullptr; e = e->next) {
        const CMidiMessageEvent* message = e->AsMessage();
        if (message != nullptr && (e->status & 0xF0) == 0x90 && message->data2 > 0) return false;
    }
    return true;
}

bool FollowsTrackConventions(const ScoreData& song, bool rapNamesCount) {
    if ((song.songKind == 1 && rapNamesCount) || song.songKind > 1 || song.tempoText) return true;
    return std::any_of(song.trackInfos.begin(), song.trackInfos.end(),
                       [](const auto& info) { return info && info->flags == kTrackInfoExtension; });
}

bool CKMidiData::FoundSongConventions(const ScoreData& song, bool kmidiNamed, bool practiceFile) const {
    return kmidiNamed || FollowsTrackConventions(song, !practiceFile) || lyricMarksFound;
}

void CKMidiData::ApplyPlainFileTexts(bool firstTrackNameIsTitle, ScoreData* song) const {
    song->maker.reset();
    song->composer.reset();
    song->singer.reset();
    for (const CreditEvent& event : creditEvents) {
        const int32_t length = static_cast<int32_t>(event.data.size());
        if (event.copyright) {
            song->SetComposerFromText(event.data.data(), length);
            continue;
        }
        if (!IsSplitCredit(event.data)) continue;
        if (!song->singer || song->singer->empty()) song->SetCreditsFromText(event.data.data(), length);
        else if (!song->composer || song->composer->empty()) song->SetComposerFromText(event.data.data(), length);
        else if (!song->maker || song->maker->empty()) song->SetMakerFromText(event.data.data(), length);
    }
    // A conductor track's name is the title; an instrument's is not.
    if (!firstTrackNameIsTitle) song->title.reset();
    song->firstTrackName.reset();
}
