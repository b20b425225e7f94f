// Layout: the hand rule, asked by the piano part, its staves, the braces, practice and the keyboard.
#include "layout/hand_tracks.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <utility>

#include "layout/midi_staff.h"
#include "midi/midi_keys.h"
#include "score/score_track.h"

namespace notarix {

namespace {

// Answers which hand a track plays, whether it is a keyboard, accompaniment or a melody, from its
// name, channel, program and flags. Names are cut into lower-case words by one splitter, and the
// words are matched whole against two tables, one of hand words and one of instrument words. The
// keyboard test asks the name first and falls back to the General MIDI program when no instrument
// is named. A track's hand needs both answers: a hand word in the name and a pass of the keyboard
// test. The functions keep no state between calls.
constexpr uint32_t kVoiceSkip = 0x4;

struct HandWord {
    const char* word;
    Hand hand;
    bool staffWord;  // names a staff rather than a hand
};

// Words are compared whole, so "bright" does not count as "right". An entry has to be something
// Words can yield: lower case, and letters only.
constexpr HandWord kHandWords[] = {
    {"right", Hand::Right, false}, {"rh", Hand::Right, false},    {"left", Hand::Left, false},
    {"lh", Hand::Left, false},     {"treble", Hand::Right, true}, {"upper", Hand::Right, true},
    {"bass", Hand::Left, true},    {"lower", Hand::Left, true},
};

// Lower-case words of a name, split at every other character, where a capital follows a small
// letter ("PianoLH": "piano", "lh") and between letters and digits ("Piano1": "piano", "1").
std::vector<std::string> Words(const std::string& text) {
    // Starting with one empty word keeps back() valid from the first character on; the last
    // element is the word being built.
    std::vector<std::string> words(1);
    unsigned char previous = 0;
    for (unsigned char c : text) {
        const bool capitalAfterSmall = std::isupper(c) && std::islower(previous);
        // The negations turn the results into plain true or false before comparing, since isdigit
        // may return any non-zero value. In "Melody2" the step from "y" to "2" differs and starts
        // a new word.
        const bool kindChanges = std::isalnum(previous) && std::isalnum(c) && !std::isdigit(previous) != !std::isdigit(c);
        if (std::isalnum(c) && !capitalAfterSmall && !kindChanges) {
            words.back().push_back(static_cast<char>(std::tolower(c)));
        } else if (!words.back().empty()) {
            // A new word opens only after a non-empty one, so a run of separators as in "Piano -
            // LH" leaves no empty words between. A break at a capital or digit follows a stored
            // character, so the character that causes it is kept too.
            words.emplace_back();
            if (std::isalnum(c)) words.back().push_back(static_cast<char>(std::tolower(c)));
        }
        // Kept in its original case, because the capital test looks at it: in "LH" the "H" follows
        // a capital and stays in the same word.
        previous = c;
    }
    // A name that is empty or ends in a separator leaves an empty last word; an empty name gives
    // an empty list.
    if (words.back().empty()) words.pop_back();
    return words;
}

// A hand of None with anyWord set means the name holds words of both hands, which differs from a
// name with no hand word.
struct NamedHand {
    Hand hand = Hand::None;
    bool staffWord = false;
    bool anyWord = false;  // a hand word, of one hand or both
};

NamedHand HandInName(const std::string& name) {
    std::vector<std::string> words = Words(name);
    // "R.H." and "L.H." read as "rh" and "lh".
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        // The splitter turns "R.H." into "r" and "h". The second word is cleared rather than
        // erased, so the indexes stay right and the empty word matches no table entry.
        if ((words[i] == "r" || words[i] == "l") && words[i + 1] == "h") {
            words[i] += "h";
            words[i + 1].clear();
        }
    }
    NamedHand named;
    named.anyWord = false;
    bool both = false;
    for (const std::string& word : words) {
        for (const HandWord& w : kHandWords) {
            if (word != w.word) continue;
            // Compares with the hand found before this word, so it must run before named is
            // overwritten. Once set, both stays set: "RH LH RH" still names no single hand.
            both = both || (named.hand != Hand::None && named.hand != w.hand);
            // Where several words name the same hand, the last one decides staffWord.
            named = {w.hand, w.staffWord, true};
        }
    }
    return both ? NamedHand{Hand::None, false, true} : named;
}

// Piano and Organ make a keyboard whatever the program; Tune and Other rule one out; None leaves
// the choice to the program.
enum class NamedInstrument { None, Piano, Organ, Tune, Other };

// The one list of instrument words of a track's name. A tune's words name a line to be played as
// a tune (a singer's, a melody); the others' name an instrument or a sound that is never a hand,
// the sounds of a choir or a pad among them. No word stands in two of these.
struct NameWord {
    const char* word;
    NamedInstrument instrument;
};

// Plurals need their own entries because words match whole. "E-Piano" splits into "e" and "piano"
// and matches "piano"; "epiano" is there for names written as one word.
constexpr NameWord kNameWords[] = {
    {"piano", NamedInstrument::Piano},       {"pianos", NamedInstrument::Piano},     {"pianoforte", NamedInstrument::Piano},
    {"epiano", NamedInstrument::Piano},      {"keyboard", NamedInstrument::Piano},   {"keyboards", NamedInstrument::Piano},
    {"keys", NamedInstrument::Piano},        {"harpsichord", NamedInstrument::Piano}, {"clavinet", NamedInstrument::Piano},
    {"clav", NamedInstrument::Piano},        {"clavichord", NamedInstrument::Piano}, {"rhodes", NamedInstrument::Piano},
    {"celesta", NamedInstrument::Piano},     {"organ", NamedInstrument::Organ},      {"melody", NamedInstrument::Tune},
    {"vocal", NamedInstrument::Tune},        {"vocals", NamedInstrument::Tune},      {"voice", NamedInstrument::Tune},
    {"voices", NamedInstrument::Tune},       {"vox", NamedInstrument::Tune},         {"singer", NamedInstrument::Tune},
    {"guitar", NamedInstrument::Other},      {"gtr", NamedInstrument::Other},        {"string", NamedInstrument::Other},
    {"strings", NamedInstrument::Other},     {"violin", NamedInstrument::Other},     {"viola", NamedInstrument::Other},
    {"cello", NamedInstrument::Other},       {"drum", NamedInstrument::Other},       {"drums", NamedInstrument::Other},
    {"kit", NamedInstrument::Other},         {"percussion", NamedInstrument::Other}, {"perc", NamedInstrument::Other},
    {"pad", NamedInstrument::Other},         {"pads", NamedInstrument::Other},       {"flute", NamedInstrument::Other},
    {"sax", NamedInstrument::Other},         {"saxophone", NamedInstrument::Other},  {"trumpet", NamedInstrument::Other},
    {"trombone", NamedInstrument::Other},    {"horn", NamedInstrument::Other},       {"brass", NamedInstrument::Other},
    {"clarinet", NamedInstrument::Other},    {"oboe", NamedInstrument::Other},       {"choir", NamedInstrument::Other},
    {"oohs", NamedInstrument::Other},       {"aahs", NamedInstrument::Other},
    {"ooh", NamedInstrument::Other},         {"aah", NamedInstrument::Other},        {"backing", NamedInstrument::Other},
    {"harmony", NamedInstrument::Other},
};

bool HasWordOf(const std::vector<std::string>& words, NamedInstrument instrument) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return std::any_of(std::begin(kNameWords), std::end(kNameWords),
                           [&](const NameWord& w) { return w.instrument == instrument && word == w.word; });
    });
}

// A keyboard's word first, then another instrument's or sound's, then a tune's.
NamedInstrument InstrumentInName(const std::optional<std::string>& name) {
    if (!name) return NamedInstrument::None;
    const std::vector<std::string> words = Words(*name);
    // The order settles names with several instrument words: "Organ Pad" is an organ, and "Voice
    // Oohs" is Other because that is tried before Tune.
    for (const NamedInstrument instrument :
         {NamedInstrument::Piano, NamedInstrument::Organ, NamedInstrument::Other, NamedInstrument::Tune})
        if (HasWordOf(words, instrument)) return instrument;
    return NamedInstrument::None;
}

// General MIDI pianos and organs.
bool IsPianoProgram(int program) { return program >= 0 && program <= 7; }
// Programs count from 0 here, so General MIDI's organ family, numbered 17 to 24 in its lists, is
// 16 to 23.
bool IsOrganProgram(int program) { return program >= 16 && program <= 23; }

// General MIDI programs of accompaniment: basses and pads.
bool IsAccompanimentProgram(int program) { return (program >= 32 && program <= 39) || (program >= 88 && program <= 95); }

// Adds the skip bit and the keyboard test to the note track test; all three must hold before a
// name's hand word counts.
bool IsHandPart(const CKScoreTrack& t) { return IsReadNoteTrack(t) && (t.voice & kVoiceSkip) == 0 && IsKeyboardTrack(t); }

}  // namespace

bool IsReadNoteTrack(const CKScoreTrack& track) {
    // Looks at the built notes, not the events, so a track whose notes are not built yet is
    // refused.
    return track.sourceTrack == nullptr && !track.mergedHand &&
           (track.voice & (CKMidiStaff::kRap1Copy | CKMidiStaff::kRap2Copy)) == 0 && !track.notes.empty();
}

// Channel 25 gives 9. The subtraction is done once, so the result stays within 0 to 15 for
// channels 0 to 31.
int ChannelOf(const CKScoreTrack& t) { return t.channel >= 16 ? t.channel - 16 : t.channel; }

bool IsAccompaniment(const CKScoreTrack& t) {
    // Drums are settled before the name is read, so a track on the drum channel counts as
    // accompaniment even when called "Piano".
    if (t.IsDrumKit() || ChannelOf(t) == kDrumChannel) return true;
    const NamedInstrument named = InstrumentInName(t.name);
    // A keyboard word overrides a bass or pad program; other words do not. "Piano" on program 33
    // is no accompaniment, while "Guitar" on 33 is.
    return named != NamedInstrument::Piano && named != NamedInstrument::Organ && IsAccompanimentProgram(t.eventTag1);
}

Keyboard KeyboardOf(const CKScoreTrack& t) {
    if (t.IsDrumKit() || ChannelOf(t) == kDrumChannel) return Keyboard::None;
    switch (InstrumentInName(t.name)) {
        case NamedInstrument::Piano: return Keyboard::Piano;
        case NamedInstrument::Organ: return Keyboard::Organ;
        // Returns without a look at the program, so a track named "Guitar" on program 0 is no
        // keyboard.
        case NamedInstrument::Tune:
        case NamedInstrument::Other: return Keyboard::None;
        case NamedInstrument::None: break;
    }
    if (IsPianoProgram(t.eventTag1)) return Keyboard::Piano;
    return IsOrganProgram(t.eventTag1) ? Keyboard::Organ : Keyboard::None;
}

bool IsKeyboardTrack(const CKScoreTrack& t) { return KeyboardOf(t) != Keyboard::None; }

bool NamesAHand(const std::string& name) { return HandInName(name).anyWord; }

Hand HandOfName(const std::string& name) { return HandInName(name).hand; }

bool NamesAMelody(const std::string& name) {
    const std::vector<std::string> words = Words(name);
    // Words of Other alone rule a tune out, so "Piano Melody" passes here although KeyboardOf
    // takes it for a piano.
    return HasWordOf(words, NamedInstrument::Tune) && !HasWordOf(words, NamedInstrument::Other);
}

int MeanKey(const CKScoreTrack& track) {
    // The wide sum cannot overflow on long tracks. The division drops the fraction: keys 60, 64
    // and 67 add up to 191 and give 63.
    long long sum = 0, count = 0;
    for (const CKScoreEvent* e : track.events) {
        if (e->kind != CKScoreEvent::kNoteOn) continue;
        sum += e->data1;
        ++count;
    }
    return count == 0 ? -1 : static_cast<int>(sum / count);
}

Hand HandOfTrack(const CKScoreTrack& track) {
    return track.name && IsHandPart(track) ? HandOfName(*track.name) : Hand::None;
}

CKScoreTrack* FirstOfHand(const std::vector<CKScoreTrack*>& named, Hand hand) {
    // Pairs compare by their first member, so a hand word beats a staff word at any pitch. The
    // mean is negated for the left hand so that lower wins: means 48 and 41 become -48 and -41,
    // and 41 is chosen.
    auto rank = [&](const CKScoreTrack* t) {
        // A track without a name ranks with those that have a hand word.
        const bool handWord = !(t->name && HandInName(*t->name).staffWord);
        const int mean = MeanKey(*t);
        return std::make_pair(handWord, hand == Hand::Right ? mean : -mean);
    };
    CKScoreTrack* best = nullptr;
    // The strict comparison keeps the earlier track on a tie.
    for (CKScoreTrack* t : named)
        if (best == nullptr || rank(t) > rank(best)) best = t;
    return best;
}

}  // namespace notarix
