// A song whose first measure is a short pickup written as a meter of its own: the score opens in
// the meter that follows, as printed music does, and shows no change at the first full measure.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/notarix_engine.h"
#include "engine_fixture.h"
#include "layout/glyph_index.h"
#include "page_records.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tests/support/smf_builder.h"

namespace {

constexpr int kDivision = 192;

struct Opening {
    const char* name;
    int firstNumerator, firstPower, firstBeats;  // the first measure's meter, and its length in beats of it
    int nextNumerator, nextPower;
    int shownNumerator, shownDenominator;        // the signature the first measure shows
    bool nextShowsMeter;
};

// One measure in the first meter, then four in the next, a note on every beat.
std::string WriteSong(const Opening& o) {
    testsupport::SmfBuilder b;
    b.Division(kDivision);
    const uint32_t firstBeat = 4 * kDivision >> o.firstPower;
    const uint32_t nextBeat = 4 * kDivision >> o.nextPower;
    b.Track().Name("Conductor").Tempo(0, 500000).TimeSignature(0, o.firstNumerator, o.firstPower)
        .TimeSignature(firstBeat * o.firstNumerator, o.nextNumerator, o.nextPower);
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < o.firstNumerator; ++i) melody.NoteOn(0, 0, 67 + i, 90).NoteOff(firstBeat, 0, 67 + i);
    for (int i = 0; i < 4 * o.nextNumerator; ++i) melody.NoteOn(0, 0, 72 + i % 5, 90).NoteOff(nextBeat, 0, 72 + i % 5);
    return b.WriteTempFile(std::string("opening_") + std::to_string(o.firstNumerator) + "_" + std::to_string(o.nextNumerator));
}

// Time-signature digits drawn on the first page, each with how often it shows.
std::map<int, int> SignatureDigits() {
    std::map<char16_t, int> digitOf;
    for (int d = 0; d <= 9; ++d) digitOf[TextGlyphTable[TextGlyph::kTimeSignatureDigitRow][d]] = d;
    std::map<int, int> shown;
    for (const NoteItem& item : pagerecords::FirstPageItems()) {
        if (item.kind != kNoteItemGlyph) continue;
        const auto it = digitOf.find(item.text[0]);
        if (it != digitOf.end()) ++shown[it->second];
    }
    return shown;
}

class PickupMeterTest : public MeasuredEngineTest {};

TEST_F(PickupMeterTest, AShortFirstMeasureShowsTheMeterThatFollows) {
    const Opening cases[] = {
        {"one-beat pickup into 3/4", 1, 2, 1, 3, 2, 3, 4, false},
        {"two-beat pickup into 4/4", 2, 2, 2, 4, 2, 4, 4, false},
        {"eighth pickup into 6/8", 1, 3, 1, 6, 3, 6, 8, false},
        {"a 4/4 measure before 3/4 is a meter change", 4, 2, 4, 3, 2, 4, 4, true},
        {"a 2/2 measure before 3/4 is a meter change", 2, 1, 2, 3, 2, 2, 2, true},
    };
    for (const Opening& o : cases) {
        SCOPED_TRACE(o.name);
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(o)).c_str(), 3, false, -1), 1);
        NX_ResizeStaff(1400, 760);
        const CKScoreTrack* track = notarix::Engine()->Staff()->VisibleTrack(0);
        ASSERT_NE(track, nullptr);
        const CKScorePart* first = track->GetPart(0);
        const CKScorePart* second = track->GetPart(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The measures keep their true meter; only what is drawn changes.
        EXPECT_EQ(first->timeSig[1], o.firstNumerator);
        EXPECT_EQ(first->shownTimeSig[1], o.shownNumerator);
        EXPECT_EQ(first->shownTimeSig[0], o.shownDenominator);
        EXPECT_EQ(second->meterStart != 0, o.nextShowsMeter);
        EXPECT_EQ(second->timeSigWidth > 0, o.nextShowsMeter);
        if (!o.nextShowsMeter) {
            // One staff, one signature on the page: the meter after the pickup.
            std::map<int, int> expected;
            ++expected[o.shownNumerator];
            ++expected[o.shownDenominator];
            EXPECT_EQ(SignatureDigits(), expected);
        }
    }
}

}  // namespace
