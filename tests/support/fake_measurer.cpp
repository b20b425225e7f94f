#include "tests/support/fake_measurer.h"

#include "engine/settings.h"
#include "layout/text_measure.h"

namespace testsupport {
namespace {

struct FakeState {
    FakeMeasurerSizes sizes;
    std::vector<MeasureCall> calls;
};

FakeState& State() {
    static FakeState state;
    return state;
}

}  // namespace

int FakeMeasure(const char16_t* text, int size, int fontId, int style, int* width, int* height) {
    FakeState& state = State();
    std::u16string copy = text ? std::u16string(text) : std::u16string();
    state.calls.push_back({copy, size, fontId, style});
    if (fontId == 0) {
        *width = state.sizes.glyphWidth;
        *height = state.sizes.glyphHeight;
    } else {
        *width = state.sizes.unitWidth * static_cast<int>(copy.size());
        *height = state.sizes.textHeight;
    }
    return 1;
}

FakeMeasurer::FakeMeasurer() : previous_(notarix::Settings().textMeasureCallback) {
    State() = FakeState();
    ClearGlyphSizeCache();
    notarix::Settings().textMeasureCallback = &FakeMeasure;
}

FakeMeasurer::~FakeMeasurer() {
    notarix::Settings().textMeasureCallback = previous_;
    ClearGlyphSizeCache();
}

FakeMeasurerSizes& FakeMeasurer::Sizes() { return State().sizes; }

const std::vector<MeasureCall>& FakeMeasurer::Calls() const { return State().calls; }

}  // namespace testsupport
