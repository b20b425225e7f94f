// A text measurer for tests: glyphs 10 x 20, texts 10 per code unit x 20, settable per test.
#ifndef TESTS_SUPPORT_FAKE_MEASURER_H
#define TESTS_SUPPORT_FAKE_MEASURER_H

#include <map>
#include <string>
#include <vector>

#include "notarix.h"

namespace testsupport {

struct FakeMeasurerSizes {
    int glyphWidth = 10;
    int glyphHeight = 20;
    std::map<char16_t, int> glyphWidths;  // glyphs of other widths, by code
    int unitWidth = 10;
    int textHeight = 20;
};

struct MeasureCall {
    std::u16string text;
    int size;
    int fontId;
    int style;
};

// The measurer itself; reads the sizes of the installed FakeMeasurer.
int FakeMeasure(const char16_t* text, int size, int fontId, int style, int* width, int* height);

// Whether FakeMeasure keeps each call (tests read them) or only answers (benchmarks).
enum class MeasureLog { kKeep, kNone };

// Installs FakeMeasure as the process-wide callback with fresh sizes, an empty call log and an
// empty glyph cache; puts the previous callback back when it ends.
class FakeMeasurer {
public:
    explicit FakeMeasurer(MeasureLog log = MeasureLog::kKeep);
    ~FakeMeasurer();
    FakeMeasurer(const FakeMeasurer&) = delete;
    FakeMeasurer& operator=(const FakeMeasurer&) = delete;

    FakeMeasurerSizes& Sizes();
    const std::vector<MeasureCall>& Calls() const;

private:
    TextMeasureCallback previous_;
};

}  // namespace testsupport

#endif
