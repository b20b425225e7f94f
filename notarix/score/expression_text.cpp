// Score model: expression words and hand marks written under a note mark.
#include "score/expression_text.h"

namespace {

struct ExpressionEntry {
    uint32_t flag;
    const char* text;
    int handMark;
};

// Order decides which text wins when several flags are set.
constexpr ExpressionEntry kExpressionTexts[] = {
    {0x800, "dolce cantabile", 0},
    {0x1000, "cantabile", 0},
    {0x2000, "sempre", 0},
    {0x4000, "sempre simile", 0},
    {0x8000, "leggiero", 0},
    {0x10000, "scherzando", 0},
    {0x20000, "presto", 0},
    {0x40000, "ten.", 0},
    {0x80000, "rallent", 0},
    {0x100000, "staccc", 0},
    {0x8, "Fade out.", 0},
    {0x10, "cresc.", 0},
    {0x20, "decresc.", 0},
    {0x40, "simile.", 0},
    {0x80, "legato.", 0},
    {0x100, "poco.", 0},
    {0x200, "dim.", 0},
    {0x400, "dolce", 0},
    {0x2, "LH", 1},
    {0x4, "RH", 1},
};

}  // namespace

const char* GetExpressionText(uint32_t flagsC, uint32_t /*flagsD*/, int* isHandMark) {
    for (const ExpressionEntry& entry : kExpressionTexts) {
        if ((flagsC & entry.flag) == 0) continue;
        if (isHandMark != nullptr) *isHandMark = entry.handMark;
        return entry.text;
    }
    if (isHandMark != nullptr) *isHandMark = 0;
    return nullptr;
}
