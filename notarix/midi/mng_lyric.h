// Lyrics of a song as timed syllables, grouped by lyric track, with one text per layer.
#ifndef NOTARIX_MIDI_MNG_LYRIC_H
#define NOTARIX_MIDI_MNG_LYRIC_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScoreData;

// Flag bits of a syllable text.
enum LyricFlag : uint16_t {
    kLyricWordStart = 0x01,
    kLyricImported = 0x02,
    kLyricBlankEdge = 0x04,
    kLyricMarkDot = 0x08,
    kLyricLineStart = 0x10,
    kLyricLineEnd = 0x20,
    kLyricFileLineStart = 0x40,
};

struct LyricSyllable {
    int32_t tick = 0;
    int32_t endTick = 0;
    int32_t lengthTicks = 0;
    int32_t noteRef = -1;
    LyricSyllable* nextPiece = nullptr;
    // Where the syllable's texts sit in each layer; given by the CKMngLyric that made it.
    uint32_t slot = 0;
};

struct LyricText {
    uint16_t flags = 0;
    std::string text;  // UTF-8

    // The text, or null for an empty one.
    const char* Text() const { return text.empty() ? nullptr : text.c_str(); }
};

struct LyricGroup {
    int16_t groupId = 0;
    std::vector<LyricSyllable*> syllables;  // ordered by tick; owned by the CKMngLyric
};

struct LyricLayer {
    int16_t groupId = 0;
    uint8_t layer = 0;
    // By syllable slot; empty where the syllable has no text in this layer.
    std::deque<std::optional<LyricText>> texts;
};

class CKMngLyric {
public:
    // Bytes of a lyric line, and of one piece of a split syllable.
    static constexpr int kLineBytes = 18;
    // Size of the cleaning and joining buffers, NUL included.
    static constexpr size_t kTextBuffer = 1024;

    explicit CKMngLyric(ScoreData* owner = nullptr);
    virtual ~CKMngLyric();
    CKMngLyric(const CKMngLyric&) = delete;
    CKMngLyric& operator=(const CKMngLyric&) = delete;

    // One lyric event of the import: EUC-KR data, cleaned of control sequences.
    void AddLyricEvent(int32_t tick, const unsigned char* data, int length, int groupId, uint32_t flags,
                       int32_t loadFlags);
    void Add(int32_t tick, int groupId, const char* text, uint32_t flags, int32_t mode);

    LyricGroup* GetTrackGroup(int groupId);
    LyricGroup* FindGroup(int groupId) const;
    LyricSyllable* NewSyllable(int32_t tick, int groupId);
    LyricSyllable* GetSyllable(int groupId, int index) const;

    bool SetText(const LyricSyllable* syllable, const char* text, int groupId, int layer, uint32_t flags,
                 int32_t mode);
    LyricText* FindText(const LyricSyllable* syllable, int groupId, int layer) const;
    char* GetText(const LyricSyllable* syllable, int groupId, int layer) const;
    int SetTextFlags(const LyricSyllable* syllable, int groupId, int layer, uint32_t flags);
    uint16_t GetLastFlags(int groupId) const;

    int SplitSyllable(int groupId, int index);
    int FitsLineLength(const LyricSyllable* syllable, int groupId) const;
    // Joins the texts of the syllable and its pieces into a buffer of kTextBuffer bytes.
    void GetChainText(const LyricSyllable* syllable, int groupId, int layer, char* out) const;
    void BuildRomanization();
    void Clear();

    LyricLayer* FindLayer(int groupId, int layer) const;

    ScoreData* owner = nullptr;
    std::vector<std::unique_ptr<LyricGroup>> groups;
    std::vector<std::unique_ptr<LyricLayer>> layers;
    std::vector<int> layerIds;
    std::vector<int> groupIds;
    int32_t lineLength = 0;

private:
    LyricLayer* GetLayer(int groupId, int layer);
    LyricSyllable* CreateSyllable(int32_t tick);
    // Whether the syllable is one of this object's.
    bool Owns(const LyricSyllable* syllable) const;
    // The syllable's text entry in the layer, made empty when missing.
    static std::optional<LyricText>& TextEntry(LyricLayer& layer, const LyricSyllable& syllable);

    // Every syllable of every group, at addresses that stay put until Clear.
    std::deque<LyricSyllable> syllables_;
};

#endif
