// MIDI layer: a song's lyrics as timed syllables, grouped by lyric track, one text per layer.
#include "midi/mng_lyric.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "midi/text_encoding.h"

namespace {

// Control sequences of lyric texts, dropped by the cleaning; the first match wins.
struct LyricControlSequence {
    std::string_view text;
    // Set for markers that, besides being dropped, put kLyricFileLineStart on the syllable.
    bool fileLineStart;
};
// The entry "\\n#" has to stand before "\\n": the search stops at the first match, and the shorter
// one would leave the '#' in the text.
constexpr LyricControlSequence kLyricControlSequences[] = {
    {"\\n#", false}, {"#D", false}, {"\\s", false}, {"\\n", false}, {"##", false}, {"&&", true},
    {"#1", true},    {"#2", true},  {"#3", true},   {"#4", true},   {"#5", true},  {"#6", true},
    {"#7", true},    {"#8", true},  {"#9", true},
};

constexpr const char kModifyGuard[] = "OB MODIFY :";
// In this mode line breaks and edge blanks are kept; SplitSyllable stores its pieces with it.
constexpr int32_t kRawTextMode = 8;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Largest count of at most limit bytes that does not end inside a character.
size_t CharBoundary(std::string_view text, size_t limit) {
    if (limit >= text.size()) return text.size();
    // Steps back to the start of a character: limit 4 in a text of three-byte characters gives 3.
    // The result is 0 when the first character alone is longer than limit.
    size_t n = limit;
    while (n > 0 && IsContinuationByte(text[n])) --n;
    return n;
}

bool HasModifyGuard(std::string_view text) {
    std::string upper(text);
    ToUpperString(upper);
    return upper.find(kModifyGuard) != std::string::npos;
}

// Drops line breaks anywhere and blanks at either end, unless the mode keeps raw text.
std::string DropBreaksAndEdgeBlanks(std::string_view text, int32_t mode, bool* hadEdgeBlank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (mode != kRawTextMode) {
            if (c == '\r' || c == '\n') continue;
            if (c == ' ' && (i == 0 || i + 1 == text.size())) {
                if (hadEdgeBlank) *hadEdgeBlank = true;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The cleaning of a lyric event's text; adds the blank-edge and file-line-start bits to flags.
std::string CleanLyricText(std::string_view text, int32_t loadFlags, uint32_t* flags) {
    std::string out;
    const size_t m = text.size();
    for (size_t i = 0; i < m;) {
        const char c = text[i];
        const bool last = i + 1 == m;
        if (loadFlags != kRawTextMode) {
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            if (c == ' ' && (i == 0 || last)) {
                *flags |= kLyricBlankEdge;
                ++i;
                continue;
            }
        }
        if (!last) {
            const LyricControlSequence* found = nullptr;
            for (const LyricControlSequence& seq : kLyricControlSequences) {
                if (text.compare(i, seq.text.size(), seq.text) == 0 && i + seq.text.size() <= m) {
                    found = &seq;
                    break;
                }
            }
            if (found) {
                if (found->fileLineStart) *flags |= kLyricFileLineStart;
                i += found->text.size();
                continue;
            }
        }
        // Takes a lead byte together with its continuation bytes, so stopping at the length limit
        // below does not cut a character in half.
        size_t n = 1;
        while (i + n < m && IsContinuationByte(text[i + n])) ++n;
        if (out.size() + n > CKMngLyric::kTextBuffer - 1) break;
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

CKMngLyric::CKMngLyric(ScoreData* owner) : owner(owner) { Clear(); }

CKMngLyric::~CKMngLyric() { Clear(); }

// Everything has to go together: groups point into syllables_, and slots start again at 0, so a
// layer left behind would give its old texts to new syllables.
void CKMngLyric::Clear() {
    layers.clear();
    groups.clear();
    layerIds.clear();
    groupIds.clear();
    syllables_.clear();
    lineLength = 0;
}

// Converts the bytes up to the first zero to UTF-8, cleans them, derives the word and line flags
// from the group's last syllable and passes the result to Add. Text that is empty after cleaning
// adds no syllable; it can only end the current line.
void CKMngLyric::AddLyricEvent(int32_t tick, const unsigned char* data, int length, int groupId, uint32_t flags,
                               int32_t loadFlags) {
    if (data == nullptr || length <= 0) return;
    const size_t rawLength = strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    const std::string utf8 =
        ToUtf8ByCharset(std::string(reinterpret_cast<const char*>(data), rawLength), "euc-kr");
    const std::string cleaned = CleanLyricText(utf8, loadFlags, &flags);

    LyricGroup* group = FindGroup(groupId);
    const size_t count = group ? group->syllables.size() : 0;
    if (cleaned.empty()) {
        // A lone line break ends the line of the group's last syllable.
        const bool lineBreak = (!utf8.empty() && (utf8[0] == '\r' || utf8[0] == '\n')) ||
                               (utf8.size() > 1 && utf8[1] == '\n');
        if (lineBreak && count > 0) {
            // SetTextFlags replaces the stored flags, so the old ones are read and combined here.
            SetTextFlags(group->syllables.back(), groupId, 1, GetLastFlags(groupId) | kLyricLineEnd);
            lineLength = 0;
        }
        return;
    }
    int32_t previousTick = -1;
    // lineLength is one counter for all groups, so a group's first syllable starts it afresh.
    if (count == 0) lineLength = 0;
    else previousTick = group->syllables.back()->tick;

    const uint32_t fileLineStart = flags & kLyricFileLineStart;
    const uint16_t previous = GetLastFlags(groupId);
    // An empty group reports 0, so its first syllable opens both a word and a line, as does one
    // after a line end. After a blank edge only a word opens. Both cases discard the caller's
    // other flags, which is why the file-line-start bit was saved above.
    if (previous == 0 || (previous & kLyricLineEnd)) flags = (flags & kLyricBlankEdge) | kLyricWordStart | kLyricLineStart;
    else if (previous & kLyricBlankEdge) flags = (flags & kLyricBlankEdge) | kLyricWordStart;
    flags |= fileLineStart;
    // A second event at the tick of the group's last syllable is dropped.
    if (tick != previousTick) Add(tick, groupId, cleaned.c_str(), flags, loadFlags);
}

// Stores the text in layer 1 of a new syllable and wraps lines by byte count. If the text does not
// fit in what is left of kLineBytes, it opens a new line and the syllable before it gets the line
// end.
void CKMngLyric::Add(int32_t tick, int groupId, const char* text, uint32_t flags, int32_t mode) {
    if (text == nullptr || HasModifyGuard(text)) return;
    // The blank removed by the cleaning still takes up room on the line, so it counts as one byte.
    const int k = static_cast<int>(std::min<size_t>(std::strlen(text), kTextBuffer)) + ((flags & kLyricBlankEdge) ? 1 : 0);
    if (lineLength + k <= kLineBytes) {
        lineLength += k;
    } else {
        flags |= kLyricWordStart | kLyricLineStart;
        // This has to happen before NewSyllable, while the back of the list is still the previous
        // syllable.
        LyricGroup* group = FindGroup(groupId);
        if (group && !group->syllables.empty()) {
            if (LyricText* last = FindText(group->syllables.back(), groupId, 1)) last->flags |= kLyricLineEnd;
        }
        lineLength = k > kLineBytes ? 0 : k;
    }
    LyricSyllable* syllable = NewSyllable(tick, groupId);
    SetText(syllable, text, groupId, 1, flags, mode);
    if (flags & kLyricLineEnd) lineLength = 0;
}

LyricGroup* CKMngLyric::FindGroup(int groupId) const {
    for (const auto& group : groups)
        if (group->groupId == groupId) return group.get();
    return nullptr;
}

// Finds or creates the group. The number is stored as int16_t and compared with the full int, so
// it has to fit that range to be found again.
LyricGroup* CKMngLyric::GetTrackGroup(int groupId) {
    if (LyricGroup* group = FindGroup(groupId)) return group;
    auto group = std::make_unique<LyricGroup>();
    group->groupId = static_cast<int16_t>(groupId);
    groups.push_back(std::move(group));
    if (std::find(groupIds.begin(), groupIds.end(), groupId) == groupIds.end()) groupIds.push_back(groupId);
    return groups.back().get();
}

// The slot is the syllable's index in syllables_ and also its index in every layer's texts. Groups
// and chains keep the returned pointer, so elements must not move when the container grows.
LyricSyllable* CKMngLyric::CreateSyllable(int32_t tick) {
    LyricSyllable& syllable = syllables_.emplace_back();
    syllable.tick = tick;
    syllable.endTick = tick;
    syllable.slot = static_cast<uint32_t>(syllables_.size() - 1);
    return &syllable;
}

// The slot alone is not enough, since a syllable of another CKMngLyric can have the same one; the
// address decides. The pointer is read here, so it must not be one kept from before Clear.
bool CKMngLyric::Owns(const LyricSyllable* syllable) const {
    return syllable != nullptr && syllable->slot < syllables_.size() && &syllables_[syllable->slot] == syllable;
}

std::optional<LyricText>& CKMngLyric::TextEntry(LyricLayer& layer, const LyricSyllable& syllable) {
    // Layers grow on demand: writing slot 5 in a layer of two texts makes it six long, with slots
    // 2 to 4 empty. Growing can move the texts, so pointers from FindText or GetText do not
    // outlast it.
    if (layer.texts.size() <= syllable.slot) layer.texts.resize(syllable.slot + size_t{1});
    return layer.texts[syllable.slot];
}

LyricSyllable* CKMngLyric::NewSyllable(int32_t tick, int groupId) {
    LyricGroup* group = GetTrackGroup(groupId);
    LyricSyllable* syllable = CreateSyllable(tick);
    // Imports arrive in tick order, so the search from the back ends at once.
    auto& list = group->syllables;
    auto after = std::find_if(list.rbegin(), list.rend(), [tick](const LyricSyllable* s) { return s->endTick <= tick; });
    // base() is the position just behind the element found, or the front if none was. With end
    // ticks 0, 480 and 960, tick 480 goes between the last two, so equal ticks keep their order of
    // arrival.
    list.insert(after.base(), syllable);
    return syllable;
}

LyricSyllable* CKMngLyric::GetSyllable(int groupId, int index) const {
    const LyricGroup* group = FindGroup(groupId);
    if (group == nullptr || index < 0 || static_cast<size_t>(index) >= group->syllables.size()) return nullptr;
    return group->syllables[static_cast<size_t>(index)];
}

LyricLayer* CKMngLyric::FindLayer(int groupId, int layer) const {
    for (const auto& entry : layers)
        if (entry->groupId == groupId && entry->layer == layer) return entry.get();
    return nullptr;
}

LyricLayer* CKMngLyric::GetLayer(int groupId, int layer) {
    if (LyricLayer* found = FindLayer(groupId, layer)) return found;
    auto entry = std::make_unique<LyricLayer>();
    entry->groupId = static_cast<int16_t>(groupId);
    entry->layer = static_cast<uint8_t>(layer);
    layers.push_back(std::move(entry));
    if (std::find(layerIds.begin(), layerIds.end(), layer) == layerIds.end()) layerIds.push_back(layer);
    return layers.back().get();
}

// Replaces both text and flags; a null text leaves an empty one. The old text is destroyed before
// the new one is read, so text must not point into the entry being replaced.
bool CKMngLyric::SetText(const LyricSyllable* syllable, const char* text, int groupId, int layer, uint32_t flags,
                         int32_t mode) {
    if (!Owns(syllable)) return false;
    LyricLayer* entry = GetLayer(groupId, layer);
    LyricText& stored = TextEntry(*entry, *syllable).emplace();
    stored.flags = static_cast<uint16_t>(flags);
    if (text) stored.text = DropBreaksAndEdgeBlanks(text, mode, nullptr);
    return true;
}

LyricText* CKMngLyric::FindText(const LyricSyllable* syllable, int groupId, int layer) const {
    LyricLayer* entry = FindLayer(groupId, layer);
    if (entry == nullptr || !Owns(syllable) || syllable->slot >= entry->texts.size()) return nullptr;
    std::optional<LyricText>& found = entry->texts[syllable->slot];
    return found ? &*found : nullptr;
}

char* CKMngLyric::GetText(const LyricSyllable* syllable, int groupId, int layer) const {
    LyricText* found = FindText(syllable, groupId, layer);
    return found && !found->text.empty() ? found->text.data() : nullptr;
}

int CKMngLyric::SetTextFlags(const LyricSyllable* syllable, int groupId, int layer, uint32_t flags) {
    if (LyricText* found = FindText(syllable, groupId, layer)) found->flags = static_cast<uint16_t>(flags);
    return 1;
}

uint16_t CKMngLyric::GetLastFlags(int groupId) const {
    const LyricGroup* group = FindGroup(groupId);
    if (group == nullptr || group->syllables.empty()) return 0;
    const LyricText* text = FindText(group->syllables.back(), groupId, 1);
    return text ? text->flags : 0;
}

int CKMngLyric::FitsLineLength(const LyricSyllable* syllable, int groupId) const {
    for (int layer : layerIds) {
        const char* text = GetText(syllable, groupId, layer);
        if (text && std::strlen(text) > static_cast<size_t>(kLineBytes)) return 0;
    }
    return 1;
}

// Splits a syllable whose longest layer text exceeds kLineBytes into linked pieces that share its
// ticks. Returns the number of pieces; 0 (not found or no text) and 1 mean nothing was changed.
int CKMngLyric::SplitSyllable(int groupId, int index) {
    LyricGroup* group = FindGroup(groupId);
    LyricSyllable* syllable = GetSyllable(groupId, index);
    if (group == nullptr || syllable == nullptr) return 0;
    size_t longest = 0;
    for (int layer : layerIds)
        if (const char* text = GetText(syllable, groupId, layer)) longest = std::max(longest, std::strlen(text));
    const int pieces = static_cast<int>((longest + kLineBytes - 1) / kLineBytes);
    if (pieces <= 1) return pieces;

    const int32_t fullLength = syllable->lengthTicks;
    // If kLineBytes were 40, a text of 100 bytes over 960 ticks would give three pieces: 384, 384
    // and the remaining 192. The last piece takes what is left, so the lengths always add up to
    // the original.
    const int32_t share = static_cast<int32_t>(static_cast<int64_t>(fullLength) * kLineBytes /
                                               static_cast<int64_t>(longest));
    syllable->lengthTicks = share;
    std::vector<LyricSyllable*> chain{syllable};
    int32_t start = syllable->tick + share;
    LyricSyllable* rest = syllable->nextPiece;
    for (int k = 1; k < pieces; ++k) {
        LyricSyllable* piece = CreateSyllable(start);
        piece->lengthTicks = (k == pieces - 1) ? fullLength - share * (pieces - 1) : share;
        piece->noteRef = static_cast<int8_t>(syllable->noteRef & 0xFF);
        chain.back()->nextPiece = piece;
        chain.push_back(piece);
        start += share;
    }
    // Pieces from an earlier split stay linked behind the new ones.
    chain.back()->nextPiece = rest;

    for (int layer : layerIds) {
        const char* current = GetText(syllable, groupId, layer);
        if (current == nullptr) continue;
        // A copy is needed because the first SetText below replaces the very text that current
        // points to.
        const std::string text(current);
        // Shorter layers are cut in proportion so that all layers change piece together: beside a
        // longest text of 100 bytes cut every 40, one of 50 bytes is cut every 20.
        const size_t chunk = text.size() * kLineBytes / longest;
        size_t pos = 0;
        for (size_t j = 0; j < chain.size(); ++j) {
            std::string_view remaining = std::string_view(text).substr(pos);
            const bool takesRest = j + 1 == chain.size() || chain[j]->lengthTicks < chain[0]->lengthTicks;
            const size_t take = takesRest ? remaining.size() : CharBoundary(remaining, chunk);
            // Raw mode keeps a blank that falls at a cut, which SetText would otherwise drop as an
            // edge blank.
            SetText(chain[j], std::string(remaining.substr(0, take)).c_str(), groupId, layer,
                    kLyricLineStart | kLyricLineEnd, kRawTextMode);
            pos += take;
        }
    }
    auto& list = group->syllables;
    // The pieces go right behind the original, so the index of every later syllable rises by
    // pieces - 1.
    list.insert(list.begin() + index + 1, chain.begin() + 1, chain.end());
    return pieces;
}

// Joins the texts of a syllable and its linked pieces. The buffer out must hold kTextBuffer bytes;
// a longer text is cut at a character boundary and always ends with a zero.
void CKMngLyric::GetChainText(const LyricSyllable* syllable, int groupId, int layer, char* out) const {
    if (out == nullptr) return;
    std::string joined;
    for (const LyricSyllable* piece = syllable; piece && joined.size() < kTextBuffer; piece = piece->nextPiece)
        if (const char* text = GetText(piece, groupId, layer)) joined += text;
    const size_t n = CharBoundary(joined, kTextBuffer - 1);
    std::memcpy(out, joined.data(), n);
    out[n] = '\0';
}

// Rebuilds layer 3 of each group from its layer 1, dropping what layer 3 held before. Groups
// without layer 1 are skipped.
void CKMngLyric::BuildRomanization() {
    for (const auto& group : groups) {
        const int groupId = group->groupId;
        const LyricLayer* source = FindLayer(groupId, 1);
        if (source == nullptr) continue;
        LyricLayer* target = GetLayer(groupId, 3);
        target->texts.clear();
        std::u16string utf16;
        std::string buffer;
        for (const LyricSyllable* syllable : group->syllables) {
            const LyricText* text = FindText(syllable, groupId, 1);
            if (text == nullptr || text->text.empty()) continue;
            // A UTF-8 text never needs more UTF-16 units than it has bytes, so this size plus one
            // for the terminator is enough.
            utf16.resize(text->text.size() + 1);
            const size_t units = static_cast<size_t>(Utf8ToUtf16(text->text.c_str(), &utf16[0]));
            LyricText& romanized = TextEntry(*target, *syllable).emplace();
            // Copied before the empty check, so the romanized layer has the same word and line
            // flags as its source.
            romanized.flags = text->flags;
            if (units == 0) continue;
            // RomanizeHangul is given no size, so the buffer has to be large enough beforehand:
            // eight bytes per unit and a terminator.
            buffer.assign(units * 8 + 1, '\0');
            RomanizeHangul(utf16.c_str(), &buffer[0]);
            romanized.text = buffer.c_str();
        }
    }
}
