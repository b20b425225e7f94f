/*
 * Answers text measuring with plain arithmetic instead of real fonts. A single function-local
 * state holds the sizes and the call log; the installer resets it, and the callback, Sizes and
 * Calls all reach it. Because that state is shared, creating a second installer while one is alive
 * wipes the first one's sizes and log.
 */
#include "tests/support/fake_measurer.h"

#include <string_view>

#include "engine/settings.h"
#include "layout/text_measure.h"

namespace testsupport {
namespace {

struct FakeState {
    FakeMeasurerSizes sizes;
    std::vector<MeasureCall> calls;
    bool keepCalls = true;
};

FakeState& State() {
    static FakeState state;
    return state;
}

}  // namespace

int FakeMeasure(const char16_t* text, int size, int fontId, int style, int* width, int* height) {
    FakeState& state = State();
    const std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    if (state.keepCalls) state.calls.push_back({std::u16string(view), size, fontId, style});
    if (fontId == 0) {
        // Font 0 is measured as a single glyph: the first code unit alone picks the width, and
        // empty or null text gets the default glyphWidth.
        const auto other = view.empty() ? state.sizes.glyphWidths.end() : state.sizes.glyphWidths.find(view[0]);
        *width = other != state.sizes.glyphWidths.end() ? other->second : state.sizes.glyphWidth;
        *height = state.sizes.glyphHeight;
    } else {
        *width = state.sizes.unitWidth * static_cast<int>(view.size());
        *height = state.sizes.textHeight;
    }
    return 1;
}

FakeMeasurer::FakeMeasurer(MeasureLog log) : previous_(notarix::Settings().textMeasureCallback) {
    State() = FakeState();
    State().keepCalls = log == MeasureLog::kKeep;
    // Sizes cached under another measurer could otherwise be used in place of the fake's; the
    // destructor clears for the same reason.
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
