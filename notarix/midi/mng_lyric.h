// Lyrics of a song as timed syllables, grouped by lyric track, with one text per layer.
#ifndef NOTARIX_MIDI_MNG_LYRIC_H
#define NOTARIX_MIDI_MNG_LYRIC_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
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
};

struct LyricText {
    uint16_t flags = 0;
    std::unique_ptr<char[]> text;  // UTF-8, null for an empty text
};

struct LyricGroup {
    int16_t groupId = 0;
    std::vector<std::unique_ptr<LyricSyllable>> syllables;  // ordered by tick
};

struct LyricSyllableHash {
    size_t operator()(const LyricSyllable* syllable) const {
        return reinterpret_cast<uintptr_t>(syllable) >> 4;
    }
};

struct LyricLayer {
    int16_t groupId = 0;
    uint8_t layer = 0;
    std::unordered_map<const LyricSyllable*, LyricText, LyricSyllableHash> texts{17};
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
};

#endif
