/*
 * Tests how note lines of two voices in one track find each other and what follows from the link:
 * stem directions, flags for colliding heads, and partners for rests. The tests build lines by
 * hand, call IndexNoteLinesByPart and then LinkVoiceNoteLines, and read crossIndex, the partner's
 * index in the other voice or -1, and the links flags. Mirroring of stems comes after linking,
 * since it works on linked lines. The last test stands apart and checks the marking of seconds
 * inside single chords.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "score/notation_units.h"
#include "tests/support/note_lines.h"
#include "tests/support/song_fixture.h"

namespace {

using testsupport::AddChordLine;
using testsupport::AddRestLine;

class VoiceLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        staff = testsupport::MakeSmallSong();
        track = testsupport::FirstTrack(*staff);
    }

    std::unique_ptr<CKMidiStaff> staff;
    CKScoreTrack* track = nullptr;
};

TEST_F(VoiceLinksTest, TheHigherVoiceStemsUpAfterMirroring) {
    struct Case {
        int firstVoiceKey;
        int secondVoiceKey;
    };
    for (const Case& c : {Case{60, 72}, Case{72, 60}, Case{79, 77}}) {
        // Dropping the lines of the previous case makes the new ones index 0 in their voices,
        // which the crossIndex checks rely on.
        track->ClearNoteLines();
        CKScoreNoteLine* a = AddChordLine(*track, 0, 0, 120, {c.firstVoiceKey}, 6);
        CKScoreNoteLine* b = AddChordLine(*track, 1, 0, 120, {c.secondVoiceKey}, 6);
        track->IndexNoteLinesByPart();
        track->LinkVoiceNoteLines();
        EXPECT_EQ(a->crossIndex, 0);
        EXPECT_EQ(b->crossIndex, 0);
        EXPECT_EQ(b->links[2], 1);
        // Only the first voice's line gets its stem computed here; the mirroring step then has to
        // settle both directions. With keys 60 and 72 the second voice is higher, so b ends with 1
        // and a with 2.
        track->UpdateNoteLineStem(a, 0);
        track->MirrorLinkedNoteLines();
        const CKScoreNoteLine* higher = c.firstVoiceKey > c.secondVoiceKey ? a : b;
        const CKScoreNoteLine* lower = higher == a ? b : a;
        EXPECT_EQ(higher->stemDir2, 1) << c.firstVoiceKey << " over " << c.secondVoiceKey;
        EXPECT_EQ(lower->stemDir2, 2) << c.firstVoiceKey << " over " << c.secondVoiceKey;
        EXPECT_EQ(b->stemDir, b->stemDir2);
    }
}

TEST_F(VoiceLinksTest, CollidingHeadsAreFlagged) {
    struct Case {
        int code;
        int keyB;
        int collide;
    };
    // The same key 72 in both voices collides with code 11 but not with code 6, while 72 against
    // 74 collides even with code 6. The flag sits in links[1] of the first voice and links[0] of
    // the second.
    for (const Case& c : {Case{11, 72, 1}, Case{6, 72, 0}, Case{6, 74, 1}}) {
        track->ClearNoteLines();
        CKScoreNoteLine* a = AddChordLine(*track, 0, 0, 480, {72}, c.code);
        CKScoreNoteLine* b = AddChordLine(*track, 1, 0, 480, {c.keyB}, c.code);
        track->IndexNoteLinesByPart();
        track->LinkVoiceNoteLines();
        EXPECT_EQ(a->links[1], c.collide) << c.code << " " << c.keyB;
        EXPECT_EQ(b->links[0], c.collide) << c.code << " " << c.keyB;
        EXPECT_EQ(a->links[0], 0);
    }
}

// b0 sounds from 120 to 360 and so overlaps both a0 (0 to 240) and a1 (240 to 480). Both point to
// it, but it keeps a0, index 0. Its start matches neither of theirs, so links[2] stays 0.
TEST_F(VoiceLinksTest, OverlapsLinkButOnlySameTicksMirror) {
    CKScoreNoteLine* a0 = AddChordLine(*track, 0, 0, 240, {72});
    CKScoreNoteLine* a1 = AddChordLine(*track, 0, 240, 240, {74});
    CKScoreNoteLine* b0 = AddChordLine(*track, 1, 120, 240, {55});
    CKScoreNoteLine* b1 = AddRestLine(*track, 1, 360, 120);
    track->IndexNoteLinesByPart();
    track->LinkVoiceNoteLines();
    EXPECT_EQ(a0->crossIndex, 0);
    EXPECT_EQ(a1->crossIndex, 0);
    EXPECT_EQ(b0->crossIndex, 0);  // kept from the first partner
    EXPECT_EQ(b1->crossIndex, -1);
    EXPECT_EQ(b0->links[2], 0);
    EXPECT_EQ(b1->links[2], 0);
}

TEST_F(VoiceLinksTest, RestStartingWithAFirstVoiceLineLinksToIt) {
    // The rest at the tick of a first-voice line takes that line as its partner; the first voice
    // keeps no partner in a rest. A rest starting inside a line stays unlinked (above).
    CKScoreNoteLine* a0 = AddChordLine(*track, 0, 0, 240, {84});
    CKScoreNoteLine* a1 = AddChordLine(*track, 0, 240, 240, {84});
    CKScoreNoteLine* b0 = AddChordLine(*track, 1, 0, 240, {60});
    CKScoreNoteLine* rest = AddRestLine(*track, 1, 240, 240);
    track->IndexNoteLinesByPart();
    track->LinkVoiceNoteLines();
    EXPECT_EQ(a0->crossIndex, 0);
    EXPECT_EQ(b0->crossIndex, 0);
    EXPECT_EQ(a1->crossIndex, -1);
    EXPECT_EQ(rest->crossIndex, 1);
    EXPECT_EQ(rest->links[2], 1);
}

TEST_F(VoiceLinksTest, SingleVoiceMeasuresAndWholeRestsDoNotLink) {
    CKScoreNoteLine* a = AddChordLine(*track, 0, 0, 480, {72});
    CKScoreNoteLine* b = AddChordLine(*track, 0, 480, 480, {72});
    CKScoreNoteLine* rest = AddRestLine(*track, 1, 480, 480);
    // This rest starts at tick 480 together with b, which would suit a link as in the test above;
    // the whole-measure flag is what rules it out.
    rest->kind |= CKScoreNoteLine::kMeasureRest;
    track->IndexNoteLinesByPart();
    track->LinkVoiceNoteLines();
    EXPECT_EQ(a->crossIndex, -1);
    EXPECT_EQ(b->crossIndex, -1);
    EXPECT_EQ(rest->links[2], 0);
}

TEST_F(VoiceLinksTest, ChordSeconds) {
    struct Case {
        std::initializer_list<int> keys;
        int seconds;
    };
    const Case cases[] = {{{72, 74, 76}, 1}, {{72, 76}, 0}, {{72}, 0}, {{60, 64, 65}, 1}, {{60, 67, 72}, 0}};
    int tick = 0;
    for (const Case& c : cases) {
        // The preset 7 is neither expected value, so a chord without a second passes only if
        // MarkChordSeconds really writes 0.
        AddChordLine(*track, 0, tick, 120, c.keys)->chordSeconds = 7;
        tick += 120;
    }
    // Neighbouring keys one or two semitones apart count as a second: 72 and 74, or 64 and 65. The
    // gap of four between 72 and 76 does not, nor does a single note.
    track->MarkChordSeconds();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(track->noteLines[0][i]->chordSeconds, cases[i].seconds) << i;
}

}  // namespace
