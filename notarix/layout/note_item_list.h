// A list of drawing records with its writers, queries and text measuring.
#ifndef NOTARIX_LAYOUT_NOTE_ITEM_LIST_H
#define NOTARIX_LAYOUT_NOTE_ITEM_LIST_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/text_measure.h"
#include "midi/sync.h"
#include "notarix.h"
#include "score/font_holder.h"
#include "score/item_box.h"
#include "score/view_settings.h"

struct NoteItemPen {
    int32_t style;
    int32_t width;
    uint32_t colour;
};

// The five arrays of highlight areas a host hands to ItemsInAreas.
constexpr int kMaxAreas = 20;
struct ItemAreas {
    int32_t left[kMaxAreas];
    int32_t top[kMaxAreas];
    int32_t right[kMaxAreas];
    int32_t bottom[kMaxAreas];
    int32_t lineTag[kMaxAreas];
};

// AddAlignedText flags.
constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignMiddle = 4;
constexpr int kAlignBottom = 8;
constexpr int kAlignMeasureOnly = 1024;

// Most indices ItemsInAreas answers.
constexpr int kMaxAreaResults = 64;

class NoteItemList {
public:
    NoteItemList() = default;
    ~NoteItemList();
    NoteItemList(const NoteItemList&) = delete;
    NoteItemList& operator=(const NoteItemList&) = delete;

    // Writers: each appends records in drawing order.
    void AddText(int32_t x, int32_t y, const char16_t* text, double scale, int32_t id1 = -1,
                 int32_t id2 = -1, int32_t value = 0, uint8_t flag = 0);
    void AddTextUtf8(const char* text, int32_t x, int32_t y, int32_t id1 = -1, int32_t value = 0);
    void AddAlignedText(const char* text, ItemBox* box, int flags);
    void AddBeam(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness, uint32_t colour,
                 int32_t value);
    void AddLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t id1 = -1, int32_t value = 0);
    void AddDashedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void AddCurve(const ItemPoint points[4], uint32_t colour);
    void AddEllipse(const ItemBox& box, uint32_t colour, bool filled);
    void AddPolygon(const ItemPoint* points, int count, bool filled);
    void AddIcon(int type, int32_t tag2Value, int32_t x, int32_t y, int32_t width);
    void AddRoundRect(const ItemBox& box, uint32_t colour, float radiusX, float radiusY);
    void AddRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    void Clear();
    void RemoveByTags(int32_t tag1, int32_t tag2);
    bool HasRecentItem(int32_t id1, int32_t id2) const;

    // Under the list lock: index >= 0 copies that record, -n the first n into consecutive slots.
    void CopyItems(int32_t index, NoteItem* dest);
    // Under the list lock; the result stays owned by the list until the next query or Clear.
    const int32_t* ItemsInAreas(const ItemAreas& areas, int areaCount, int* count);
    const int32_t* ItemsInXRange(int32_t x, int32_t width, int* count);

    // Measuring through the current font and the host's callback.
    void CurrentFontId(int* fontId, int* size, int* style) const;
    TextExtentSize TextExtent(const char16_t* text) const;
    TextExtentSize TextExtentUtf8(const char* text) const;
    static TextExtentSize MeasureTextUtf8(const NoteItemList* list, const char* text);
    static TextExtentSize MeasureTextWide(const NoteItemList* list, const char16_t* text);
    static void GetTextMetrics(const NoteItemList* list, TEXTMETRICA* out);

    size_t Count() const { return items.size(); }
    const NoteItem& Item(size_t index) const { return items[index]; }
    Sync::CriticalSection& Lock() { return lock; }

    // Page size the drawing entries set to the layout's view size.
    int32_t width = 0;
    int32_t height = 0;
    uint32_t curColour = 0;
    int32_t curValue = 0;
    int32_t curLineTag = 0;
    int32_t curTag1 = -1;
    int32_t curTag2 = -1;
    const FontHolder* font = nullptr;  // not owned
    const NoteItemPen* pen = nullptr;  // not owned
    // Measurer, face names and anchor offsets (not owned); the defaults when unset.
    const notarix::ViewSettings* viewSettings = nullptr;
    const notarix::ViewSettings& View() const {
        return viewSettings ? *viewSettings : notarix::DefaultViewSettings();
    }

private:
    NoteItem& NewItem(int32_t kind);
    void SetListFields(NoteItem& item) const;
    void SetPenFields(NoteItem& item) const;
    void AddDash(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // The ids of the last few faces with the chord and lyric faces they were worked out for: a
    // list is drawn by one thread, which measures in a handful of faces by turns.
    static constexpr int kFaceIdMemoSize = 4;
    using FaceWords = std::array<uint64_t, sizeof LOGFONTA::faceName / sizeof(uint64_t)>;
    struct FaceIdMemo {
        FaceWords faces[kFaceIdMemoSize] = {};
        int ids[kFaceIdMemoSize] = {};
        int count = 0;
        int next = 0;
        std::string chordFace;
        std::string lyricFace;
    };
    // The notation glyph sizes this list has looked up in the shared cache, by glyph and size,
    // for one measurer and until the shared cache is cleared.
    struct GlyphSizeMemo {
        TextMeasureCallback measure = nullptr;
        uint64_t generation = 0;
        std::unordered_map<uint32_t, TextExtentSize> sizes;
    };
    int FaceId(const LOGFONTA& font) const;

    std::vector<NoteItem> items;
    mutable FaceIdMemo faceIdMemo;
    mutable GlyphSizeMemo glyphSizeMemo;
    std::unique_ptr<int32_t[]> areaResult;
    std::unique_ptr<int32_t[]> rangeResult;
    Sync::CriticalSection lock;
};

#endif
