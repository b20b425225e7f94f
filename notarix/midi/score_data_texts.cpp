// The song texts that the import reads from text, copyright and track-name events, and lyrics.
#include <cstring>
#include <optional>
#include <string>

#include "midi/score_data.h"
#include "midi/text_encoding.h"

namespace {

// Decodes the raw bytes of MIDI text events from EUC-KR to UTF-8 and files them in the song's
// title, credit and tempo fields. The setters share one path: EventText decodes, some setters then
// trim a line feed and test for the guard text, and Store writes the field. Lyrics take another
// way, as their bytes go to the lyric manager undecoded.
constexpr const char kModifyGuard[] = "OB MODIFY :";

// Cuts the text at the first NUL within length, so padded data loses its tail. Null data or a
// length of 0 or less gives an empty text.
std::string EventText(const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0) return {};
    const char* raw = reinterpret_cast<const char*>(data);
    return ToUtf8ByCharset(std::string(raw, strnlen(raw, static_cast<size_t>(length))), "euc-kr");
}

bool HasModifyGuard(const std::string& text) {
    std::string upper = text;
    ToUpperString(upper);
    return upper.find(kModifyGuard) != std::string::npos;
}

void DropTrailingLineFeed(std::string& text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
}

// An empty text erases the value the field already had.
void Store(std::optional<std::string>& field, std::string text) {
    if (text.empty()) field.reset();
    else field = std::move(text);
}

}  // namespace

void ScoreData::SetTitle(const uint8_t* data, int32_t length) { Store(title, EventText(data, length)); }

void ScoreData::SetFirstTrackName(const uint8_t* data, int32_t length) {
    Store(firstTrackName, EventText(data, length));
}

void ScoreData::SetTempoText(const uint8_t* data, int32_t length) { Store(tempoText, EventText(data, length)); }

void ScoreData::SetSubTitle(const uint8_t* data, int32_t length) {
    std::string text = EventText(data, length);
    if (!HasModifyGuard(text)) Store(subTitle, std::move(text));
}

void ScoreData::SetComposerFromText(const uint8_t* data, int32_t length) {
    std::string text = EventText(data, length);
    DropTrailingLineFeed(text);
    if (!HasModifyGuard(text)) Store(composer, std::move(text));
}

void ScoreData::SetMakerFromText(const uint8_t* data, int32_t length) {
    std::string text = EventText(data, length);
    DropTrailingLineFeed(text);
    if (!HasModifyGuard(text)) Store(maker, std::move(text));
}

void ScoreData::SetCreditsFromText(const uint8_t* data, int32_t length) {
    std::string text = EventText(data, length);
    DropTrailingLineFeed(text);
    if (HasModifyGuard(text)) return;
    const size_t first = text.find('/');
    const size_t last = text.rfind('/');
    if (first == std::string::npos || first == last) {
        Store(singer, std::move(text));
        return;
    }
    // "A/B/C" has slashes at 1 and 3, so the composer is substr(2, 1), "B". In "A/B/C/D" the
    // composer takes the inner slash too: "B/C".
    maker = text.substr(0, first);
    composer = text.substr(first + 1, last - first - 1);
    singer = text.substr(last + 1);
}

void ScoreData::AddLyricEvent(int32_t tick, const uint8_t* data, int32_t length, int32_t groupId, uint32_t flags) {
    // Created on the first lyric, so a song without lyric events gets no manager from here.
    if (!lyrics) lyrics = std::make_unique<CKMngLyric>(this);
    lyrics->AddLyricEvent(tick, data, length, groupId, flags, loadFlags);
}
