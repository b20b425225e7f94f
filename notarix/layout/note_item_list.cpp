// Drawing: a list of drawing records with its writers, queries and text measuring.
#include "layout/note_item_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "midi/text_encoding.h"

namespace {

// Collects drawing records in drawing order and answers queries about them. The Add methods append
// a zeroed record through NewItem, fill in geometry and style, and mostly copy the list's current
// value and tags into it, so callers set that state before adding. Font, pen and colour are
// likewise copied at that moment, and later changes leave existing records alone. The area and
// range queries return arrays of record indices owned by the list, which are replaced by later
// queries and dropped by Clear.
constexpr char16_t kBraceCode = 0x34;
constexpr char16_t kRaisedCode = 0x173;
constexpr int kRecentItems = 10;
constexpr int32_t kDashLength = 5;
constexpr int32_t kDashGap = 2;

// Icon glyph by icon type.
constexpr char16_t kIconGlyphs[] = {0x020E, 0x0213, 0x0200};

// Copies at most 39 units and the NUL, never splitting a surrogate pair.
void CopyText(char16_t* dest, const char16_t* text) {
    // Null text gives n = 0 and so an empty string.
    size_t n = 0;
    if (text != nullptr)
        while (n < kNoteItemTextUnits - 1 && text[n] != 0) ++n;
    // Applies when the text was cut at the limit: if the last unit kept is the first half of a
    // surrogate pair, it is dropped too.
    if (n == kNoteItemTextUnits - 1 && text[n] != 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::copy(text, text + n, dest);
    dest[n] = 0;
}

// Saturates instead of converting out-of-range values, which would be undefined. The negated
// comparisons also catch NaN, which becomes INT32_MIN.
int32_t TruncToInt(double value) {
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Right and bottom are exclusive, so a point on the border of two adjoining boxes falls in one of
// them. The 64-bit parameters let callers add an anchor offset without overflow.
bool InBox(int64_t x, int64_t y, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return left <= x && x < right && top <= y && y < bottom;
}

}  // namespace

NoteItemList::~NoteItemList() { Clear(); }

// The returned reference holds until the next record is appended, since the storage may move.
// Fields a writer does not set stay zero, apart from the two ids, where -1 is the default.
NoteItem& NoteItemList::NewItem(int32_t kind) {
    items.emplace_back();
    NoteItem& item = items.back();
    std::memset(&item, 0, sizeof item);
    item.kind = kind;
    item.id1 = -1;
    item.id2 = -1;
    return item;
}

// Writers that skip this, such as AddIcon and AddRegion, leave listValue at 0, which keeps their
// records out of ItemsInAreas.
void NoteItemList::SetListFields(NoteItem& item) const {
    item.listValue = curValue;
    item.lineTag = curLineTag;
    item.tag1 = curTag1;
    item.tag2 = curTag2;
}

// Copies the pen's values rather than its pointer, so the pen may be gone when the list is drawn.
void NoteItemList::SetPenFields(NoteItem& item) const {
    // Without a pen a line is one unit wide in the list colour.
    item.lineWidth = pen ? pen->width : 1;
    item.colour = pen ? pen->colour : curColour;
}

void NoteItemList::AddText(int32_t x, int32_t y, const char16_t* text, double scale, int32_t id1,
                           int32_t id2, int32_t value, uint8_t flag) {
    int fontId = 0, size = 0, style = 0;
    CurrentFontId(&fontId, &size, &style);
    NoteItem& item = NewItem(fontId == 0 ? kNoteItemGlyph : kNoteItemText);
    // Two codes of font 0 are adjusted: scale affects the size of the brace code alone, and the
    // raised code moves up by a hundredth of the size, rounded, so size 250 lowers y by 3.
    if (fontId == 0 && text != nullptr) {
        if (text[0] == kBraceCode) size = TruncToInt(size * scale);
        if (text[0] == kRaisedCode) y = TruncToInt(static_cast<double>(y) - static_cast<int32_t>(size / 100.0 + 0.5));
    }
    item.fontId = fontId;
    item.size = size;
    item.style = style;
    item.x[0] = x;
    item.y[0] = y;
    CopyText(item.text, text);
    item.id1 = id1;
    item.id2 = id2;
    item.colour = curColour;
    item.value = value;
    item.flag = flag;
    SetListFields(item);
}

// Null or empty text adds no record, whereas AddText adds an empty one. The temporary string may
// go away afterwards because CopyText copies its units.
void NoteItemList::AddTextUtf8(const char* text, int32_t x, int32_t y, int32_t id1, int32_t value) {
    if (text == nullptr || text[0] == '\0') return;
    std::u16string wide = Utf8ToUtf16String(text);
    AddText(x, y, wide.c_str(), 1.0, id1, -1, value, 0);
}

void NoteItemList::AddAlignedText(const char* text, ItemBox* box, int flags) {
    if (box == nullptr) return;
    const std::string all = text ? text : "";
    // Measuring alone writes the text's size into the box and adds no records. In the other modes
    // the box is only read.
    if (flags == kAlignMeasureOnly) {
        TextExtentSize extent = TextExtentUtf8(all.c_str());
        box->right = box->left + extent.width;
        box->bottom = box->top + extent.height;
        return;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 1; i < all.size(); ++i) {
        if (all[i] != '\n') continue;
        lines.push_back(all.substr(start, i - start));
        start = i + 1;
    }
    // Text after the last newline forms the final line, so a trailing newline adds no empty line,
    // while a blank line in the middle stays as an entry of its own.
    if (start < all.size()) lines.push_back(all.substr(start));

    int fontId = 0, size = 0, style = 0;
    CurrentFontId(&fontId, &size, &style);
    // A single line at the top left needs no extent, so measuring is skipped and its width and
    // height count as 0.
    const bool measure = !(lines.size() == 1 && flags == 0);
    // An index rather than a reference, because appending lines can move the records.
    const size_t first = items.size();
    int64_t totalHeight = 0;
    for (const std::string& line : lines) {
        TextExtentSize extent;
        if (measure) extent = TextExtentUtf8(line.c_str());
        int64_t x = box->left;
        if (flags & kAlignRight) {
            x = static_cast<int64_t>(box->right) - extent.width;
        } else if (flags & kAlignCentre) {
            // The absolute width lets a box with swapped sides still give a sensible span. Left
            // 10, right 110 and a text width of 40 give x = 10 + (100 - 40) / 2 = 40.
            x = box->left + (std::llabs(static_cast<int64_t>(box->right) - box->left) - extent.width) / 2;
        }
        NoteItem& item = NewItem(fontId == 0 ? kNoteItemGlyph : kNoteItemText);
        std::u16string wide = Utf8ToUtf16String(line.c_str());
        CopyText(item.text, wide.c_str());
        item.fontId = fontId;
        item.size = size;
        item.style = style;
        item.x[0] = static_cast<int32_t>(x);
        item.y[0] = static_cast<int32_t>(box->top + totalHeight);
        item.colour = curColour;
        SetListFields(item);
        totalHeight += extent.height;
    }
    const int64_t boxHeight = std::llabs(static_cast<int64_t>(box->bottom) - box->top);
    int64_t dy = 0;
    if (flags & kAlignMiddle) dy = (boxHeight - totalHeight) / 2;
    else if (flags & kAlignBottom) dy = boxHeight - totalHeight;
    // Lines are moved after the loop because the total height is known only then. Two lines of 20
    // in a box 100 high move by 30 for middle and 60 for bottom; text taller than the box stays at
    // its top.
    if (dy > 0)
        for (size_t i = first; i < items.size(); ++i) items[i].y[0] = static_cast<int32_t>(items[i].y[0] + dy);
}

// Thickness and colour come from the arguments, so the current pen and colour have no effect on a
// beam.
void NoteItemList::AddBeam(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t thickness,
                           uint32_t colour, int32_t value) {
    NoteItem& item = NewItem(kNoteItemBeam);
    item.x[0] = x0;
    item.y[0] = y0;
    item.x[1] = x1;
    item.y[1] = y1;
    item.lineWidth = thickness;
    item.colour = colour;
    item.value = value;
    SetListFields(item);
}

void NoteItemList::AddLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t id1, int32_t value) {
    NoteItem& item = NewItem(kNoteItemLine);
    item.x[0] = x0;
    item.y[0] = y0;
    item.x[1] = x1;
    item.y[1] = y1;
    SetPenFields(item);
    item.id1 = id1;
    item.value = value;
    SetListFields(item);
}

// Same as AddLine, but with the default ids of -1, so dashes cannot be matched to a note.
void NoteItemList::AddDash(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    NoteItem& item = NewItem(kNoteItemLine);
    item.x[0] = x0;
    item.y[0] = y0;
    item.x[1] = x1;
    item.y[1] = y1;
    SetPenFields(item);
    SetListFields(item);
}

void NoteItemList::AddDashedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Sorting the ends lets the loop below run upwards whichever way the line was given.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const bool horizontal = y0 == y1 && x0 < x1;
    const bool vertical = x0 == x1 && y0 < y1;
    // Slanted lines and lines of zero length add nothing.
    if (!horizontal && !vertical) return;
    const int64_t from = horizontal ? x0 : y0;
    const int64_t to = horizontal ? x1 : y1;
    // Dashes of 5 with gaps of 2, the last cut to fit: a line from 0 to 10 gives 0 to 5 and 7 to
    // 10. The 64-bit counter can step past the end of the int32 range without wrapping.
    for (int64_t start = from; start < to;) {
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(start + kDashLength, to));
        const int32_t s = static_cast<int32_t>(start);
        if (horizontal) AddDash(s, y0, end, y0);
        else AddDash(x0, s, x0, end);
        start += kDashLength;
        if (start > to) break;
        start += kDashGap;
    }
}

// The array must hold four points. The width is fixed at 1, independent of the pen.
void NoteItemList::AddCurve(const ItemPoint points[4], uint32_t colour) {
    NoteItem& item = NewItem(kNoteItemCurve);
    for (int i = 0; i < 4; ++i) {
        item.x[i] = points[i].x;
        item.y[i] = points[i].y;
    }
    item.lineWidth = 1;
    item.colour = colour;
    SetListFields(item);
}

void NoteItemList::AddEllipse(const ItemBox& box, uint32_t colour, bool filled) {
    NoteItem& item = NewItem(kNoteItemEllipse);
    item.x[0] = box.left;
    item.y[0] = box.top;
    item.x[1] = box.right;
    item.y[1] = box.bottom;
    item.colour = colour;
    item.fill = filled ? 1 : 0;
    SetListFields(item);
}

void NoteItemList::AddPolygon(const ItemPoint* points, int count, bool filled) {
    NoteItem& item = NewItem(kNoteItemPolygon);
    // Polygons carry ids of 0 instead of the -1 that NewItem sets.
    item.id1 = 0;
    item.id2 = 0;
    // Null points count as none, and points beyond the record's capacity are dropped; unused slots
    // stay zero.
    const int n = points == nullptr ? 0 : std::clamp(count, 0, static_cast<int>(kNoteItemPoints));
    for (int i = 0; i < n; ++i) {
        item.x[i] = points[i].x;
        item.y[i] = points[i].y;
    }
    SetPenFields(item);
    item.fill = filled ? 1 : 0;
    SetListFields(item);
}

void NoteItemList::AddIcon(int type, int32_t tag2Value, int32_t x, int32_t y, int32_t width) {
    int fontId = 0, size = 0, style = 0;
    CurrentFontId(&fontId, &size, &style);
    NoteItem& item = NewItem(kNoteItemIcon);
    item.x[0] = x;
    item.y[0] = y;
    item.tag1 = curTag1;
    item.tag2 = tag2Value;
    // For icons the fill field carries the type. A type outside the glyph table leaves the text
    // empty.
    item.fill = type;
    if (type >= 0 && type < static_cast<int>(std::size(kIconGlyphs))) item.text[0] = kIconGlyphs[type];
    item.style = style;
    item.size = size;
    const char16_t glyph[2] = {item.text[0], 0};
    TextExtentSize measured = TextExtent(glyph);
    // A glyph that measures nothing keeps the font size.
    if (measured.width != 0) item.size = TruncToInt(static_cast<double>(width) / measured.width * size);
    // Holds the width itself, not a right edge.
    item.x[1] = width;
}

void NoteItemList::AddRoundRect(const ItemBox& box, uint32_t colour, float radiusX, float radiusY) {
    NoteItem& item = NewItem(kNoteItemRoundRect);
    item.x[0] = box.left;
    item.y[0] = box.top;
    item.x[1] = box.right;
    item.y[1] = box.bottom;
    // The third point holds the corner radii as integers in ten-thousandths, so a radius of 2.5 is
    // stored as 25000.
    item.x[2] = TruncToInt(static_cast<double>(radiusX) * 10000);
    item.y[2] = TruncToInt(static_cast<double>(radiusY) * 10000);
    item.colour = colour;
    SetListFields(item);
}

void NoteItemList::AddRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    NoteItem& item = NewItem(kNoteItemRegion);
    item.x[0] = x0;
    item.y[0] = y0;
    item.x[1] = x1;
    item.y[1] = y1;
    // Regions take tags of -1 rather than the current ones, so they stay apart from records
    // written under real tags.
    item.tag1 = -1;
    item.tag2 = -1;
}

// Also frees the query results, so pointers returned by earlier queries must not be used after
// this. The current value, tags, colour and pen are kept.
void NoteItemList::Clear() {
    items.clear();
    areaResult.reset();
    rangeResult.reset();
}

// Both tags must match. The remaining records keep their order but move to lower indices, which
// makes an earlier area result meaningless.
void NoteItemList::RemoveByTags(int32_t tag1, int32_t tag2) {
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const NoteItem& item) { return item.tag1 == tag1 && item.tag2 == tag2; }),
                items.end());
    areaResult.reset();
}

// Looks at the last ten records at most, newest first, and requires the current tag2 as well as
// both ids. DrawNote uses it in overlay mode to avoid writing a head twice.
bool NoteItemList::HasRecentItem(int32_t id1, int32_t id2) const {
    const size_t n = std::min<size_t>(items.size(), kRecentItems);
    for (size_t k = 0; k < n; ++k) {
        const NoteItem& item = items[items.size() - 1 - k];
        if (item.tag2 == curTag2 && item.id1 == id1 && item.id2 == id2) return true;
    }
    return false;
}

// A nonnegative index copies that one record, or nothing if it is past the end. A negative one
// copies that many records from the start: -3 copies up to three, so dest needs room for them.
// Widening before the negation keeps INT32_MIN valid.
void NoteItemList::CopyItems(int32_t index, NoteItem* dest) {
    if (dest == nullptr) return;
    ScopedLock guard(&lock);
    if (index >= 0) {
        if (static_cast<size_t>(index) < items.size()) std::memcpy(dest, &items[index], sizeof(NoteItem));
        return;
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(-static_cast<int64_t>(index)), items.size());
    // An empty list has no storage to copy from.
    if (n > 0) std::memcpy(dest, items.data(), n * sizeof(NoteItem));
}

// Returns indices in list order, at most kMaxAreaResults of them. The array belongs to the list
// and is replaced by the next call. With records present but none selected, the pointer is
// non-null and the count is 0.
const int32_t* NoteItemList::ItemsInAreas(const ItemAreas& areas, int areaCount, int* count) {
    ScopedLock guard(&lock);
    int found = 0;
    if (items.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    areaResult.reset(new int32_t[kMaxAreaResults]());
    const int n = std::clamp(areaCount, 0, kMaxAreas);
    const int64_t glyphHalf = View().glyphAnchorOffset / 2;
    const int64_t textHalf = View().textAnchorOffset / 2;
    bool carry = false;
    for (size_t index = 0; index < items.size() && found < kMaxAreaResults; ++index) {
        const NoteItem& item = items[index];
        if (item.listValue == 0) continue;
        bool selected = false;
        if (item.kind == kNoteItemGlyph && item.lineTag == 0 && carry) {
            // A chord's accidental stays with its letters.
            selected = true;
        } else {
            for (int a = 0; a < n && !selected; ++a) {
                // An area accepts records of its own line tag alone, so overlapping areas of
                // different tags do not pick up each other's records.
                if (areas.lineTag[a] != item.lineTag) continue;
                if (item.kind == kNoteItemText) {
                    selected = InBox(item.x[0], item.y[0] + textHalf, areas.left[a], areas.top[a], areas.right[a],
                                     areas.bottom[a]);
                } else if (item.kind == kNoteItemGlyph) {
                    selected = InBox(item.x[0], item.y[0] + glyphHalf, areas.left[a], areas.top[a],
                                     areas.right[a], areas.bottom[a]);
                } else {
                    // Shapes must lie wholly inside the area, borders included; text and glyphs
                    // above are judged by a single anchor point.
                    selected = areas.left[a] <= item.x[0] && item.x[1] <= areas.right[a] &&
                               areas.top[a] <= item.y[0] && item.y[1] <= areas.bottom[a];
                }
            }
            // A selected text passes its selection on to the glyphs with line tag 0 that follow
            // it. The next record that goes through the area test sets this anew.
            carry = item.kind == kNoteItemText && selected;
        }
        if (selected) areaResult[found++] = static_cast<int32_t>(index);
    }
    if (count) *count = found;
    return areaResult.get();
}

// Takes records by horizontal position alone, whatever their list value or tag. Null is returned
// when nothing matches, with a count of 0.
const int32_t* NoteItemList::ItemsInXRange(int32_t x, int32_t width, int* count) {
    ScopedLock guard(&lock);
    if (count) *count = 0;
    if (items.empty()) return nullptr;
    rangeResult.reset();
    std::vector<int32_t> taken;
    const int64_t left = x;
    const int64_t right = static_cast<int64_t>(x) + width;
    for (size_t index = 0; index < items.size(); ++index) {
        const NoteItem& item = items[index];
        bool take;
        if (item.kind == kNoteItemGlyph || item.kind == kNoteItemText) {
            take = left <= item.x[0] && item.x[0] < right;
        } else {
            // Rejects a shape only if both ends lie on the same side of the range, so a line from
            // 0 to 100 is taken for the range 40 to 60 although neither end is inside it.
            take = (item.x[0] >= left || item.x[1] >= left) && (item.x[0] <= right || item.x[1] <= right);
        }
        if (take) taken.push_back(static_cast<int32_t>(index));
    }
    if (!taken.empty()) {
        rangeResult.reset(new int32_t[taken.size()]);
        std::copy(taken.begin(), taken.end(), rangeResult.get());
    }
    if (count) *count = static_cast<int>(taken.size());
    return rangeResult.get();
}
