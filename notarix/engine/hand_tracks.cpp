// Engine: finds the two hand parts of a piano piece among the song's tracks and which sounds higher.
#include "engine/hand_tracks.h"

#include <cctype>

#include "layout/midi_staff.h"
#include "score/score_track.h"

namespace notarix {

namespace {

constexpr uint32_t kVoiceSkip = 0x4;

// The last element is the word being built. A separator opens a new one only if that word has
// content, so runs of separators add no empty words: "Solo - Right Hand" gives solo, right, hand.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words(1);
    // The unsigned type matters: std::isalnum is undefined for negative values, which bytes of
    // UTF-8 names could otherwise have.
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            words.back().push_back(static_cast<char>(std::tolower(c)));
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    // A trailing separator, or a text without letters and digits, leaves one empty word to remove.
    if (words.back().empty()) words.pop_back();
    return words;
}

bool IsHandPart(const CKScoreTrack& t) {
    return IsReadNoteTrack(t) && (t.voice & kVoiceSkip) == 0 && !t.IsDrumKit();
}

HandPair Ordered(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks, int a, int b) {
    // Equal means keep the file's order.
    if (MeanKey(*tracks[b]) > MeanKey(*tracks[a])) return {b, a};
    // Position goes by sound and not by name: a track named for the left hand becomes upper if its
    // mean key is higher.
    return {a, b};
}

}  // namespace

bool IsReadNoteTrack(const CKScoreTrack& track) {
    return track.sourceTrack == nullptr && (track.voice & (CKMidiStaff::kRap1Copy | CKMidiStaff::kRap2Copy)) == 0 &&
           !track.notes.empty();
}

Hand HandOfName(const std::string& name) {
    const std::vector<std::string> words = Words(name);
    Hand hand = Hand::None;
    for (size_t i = 0; i < words.size(); ++i) {
        // The bound check comes first, so the last word never looks past the end.
        const bool handFollows = i + 1 < words.size() && words[i + 1] == "hand";
        if (words[i] == "rh" || (words[i] == "right" && handFollows)) hand = Hand::Right;
        if (words[i] == "lh" || (words[i] == "left" && handFollows)) hand = Hand::Left;
    }
    // Later matches overwrite earlier ones, so "RH LH" yields Left.
    return hand;
}

int MeanKey(const CKScoreTrack& track) {
    if (track.notes.empty()) return -1;
    long long sum = 0;
    for (const auto& note : track.notes) sum += note->key;
    // The division drops the fraction: keys 60 and 61 give 60. Two tracks less than a semitone
    // apart can therefore tie in Ordered.
    return static_cast<int>(sum / static_cast<long long>(track.notes.size()));
}

std::optional<HandPair> FindHandPair(const std::vector<std::unique_ptr<CKScoreTrack>>& tracks) {
    const int n = static_cast<int>(tracks.size());
    int right = -1, left = -1;
    for (int i = 0; i < n; ++i) {
        const CKScoreTrack* t = tracks[i].get();
        if (t == nullptr || !t->name || !IsHandPart(*t)) continue;
        const Hand hand = HandOfName(*t->name);
        // The first matching track in song order is kept for each hand; later ones are passed
        // over.
        if (hand == Hand::Right && right < 0) right = i;
        if (hand == Hand::Left && left < 0) left = i;
    }
    // One named hand alone is not enough: without both, the result is empty.
    if (right >= 0 && left >= 0) return Ordered(tracks, right, left);
    return std::nullopt;
}

}  // namespace notarix
