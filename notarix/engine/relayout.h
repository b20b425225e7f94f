// The relayout of the staff for a view size: course layout, the sixteen font slots, measures.
#ifndef NOTARIX_ENGINE_RELAYOUT_H
#define NOTARIX_ENGINE_RELAYOUT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "score/font_holder.h"
#include "notarix.h"

class CKMidiStaff;
struct StaffLayout;

namespace notarix {

// One text font of the cache; matched on size, face, bold, italic and the zero word.
struct FontRecord {
    int16_t size = 0;
    int16_t zero = 0;
    char face[256] = {};
    std::unique_ptr<LOGFONTA> font;
    int32_t bold = 0;
    int32_t italic = 0;
};

// Text fonts by (face, size, bold, italic): one descriptor per distinct font.
class FontCache {
public:
    const LOGFONTA* FindOrCreate(int size, const std::string& face, bool bold, bool italic);
    size_t Size() const { return records_.size(); }

private:
    std::vector<FontRecord> records_;
};

// Size increments in steps of ten percent.
struct FontIncrements {
    int finger = 0;
    int dynamics = 0;
    int info = 0;
};

struct RelayoutOptions {
    int fixedCourses = 0;  // the fixed course count of the fixed-course mode, 0 when off
    FontIncrements increments;
    FontCache* cache = nullptr;  // text fonts come from here when set
    int lineSpaceHint = 0;       // the grade view's line space
};

// The text sizes of the last layout as the host sees them.
FontInfo LayoutFontInfo(const StaffLayout& layout);

// The size of each of the sixteen font slots for the layout's sizes and the increments.
void LayoutFontSizes(const StaffLayout& layout, const FontIncrements& increments, int sizes[16]);

// Fills the sixteen font slots of the layout from its sizes; their handles (slot + 1) fill
// fontIds. Text fonts come from the cache when one is given.
void CreateLayoutFonts(StaffLayout& layout, const FontIncrements& increments = {},
                       FontCache* cache = nullptr);

// Every part of the layout list for a view size, with the engine's fonts: 1 when the measures were
// arranged.
int RelayoutStaff(CKMidiStaff& staff, int width, int height, const RelayoutOptions& options = {});

}  // namespace notarix

#endif
