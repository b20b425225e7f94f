#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine_fixture.h"
#include "notarix.h"
#include "tests/support/smf_builder.h"

namespace {

using testsupport::SmfBuilder;

constexpr int kSecondVoiceVelocity = 126;

// Two measures of quarter notes, then a final whole note played with the given velocity. The
// tempo text makes it a song file, where velocity 126 marks a second-voice note.
std::string WriteSong(int lastVelocity) {
    SmfBuilder b;
    b.Division(96);
    b.Track().Name("Song").Tempo(0, 500000).TimeSignature(0, 4, 2).Text(0, "[tempo signature]");
    auto& melody = b.Track().Name("Melody");
    for (int i = 0; i < 8; ++i) melody.NoteOn(0, 0, 60 + i % 5, 100).NoteOff(96, 0, 60 + i % 5);
    melody.NoteOn(0, 0, 67, lastVelocity).NoteOff(384, 0, 67);
    return b.WriteTempFile("second_voice_song");
}

// Keys of the heads drawn on every print page.
std::multiset<int> PrintedHeadKeys() {
    std::multiset<int> keys;
    const int pages = NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1);
    for (int page = 1; page <= pages; ++page) {
        const int count = NX_UpdatePrintPage(page);
        for (int i = 0; i < count; ++i) {
            NoteItem item{};
            NX_GetNoteItem(i, &item, 0);
            if (item.kind == kNoteItemGlyph && item.listValue == 1 && item.value == 0 && item.id1 != -1)
                keys.insert(item.id2);
        }
    }
    NX_EndPrinting();
    return keys;
}

using PrintSecondVoiceTest = MeasuredEngineTest;

// A final note the notation puts in the second voice leaves a whole rest in the first; the
// print clean-up must not take its measure for an empty one.
TEST_F(PrintSecondVoiceTest, FinalNoteOfTheSecondVoiceIsPrinted) {
    for (int velocity : {100, kSecondVoiceVelocity}) {
        SCOPED_TRACE(velocity);
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong(velocity)).c_str(), 3, false, -1), 1);
        const std::multiset<int> keys = PrintedHeadKeys();
        EXPECT_EQ(keys.size(), 9u);
        EXPECT_EQ(keys.count(67), 1u);
        EXPECT_EQ(NX_GetVisiblePartCount(), 3);
    }
}

}  // namespace
