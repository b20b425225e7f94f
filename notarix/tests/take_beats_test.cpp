// The beats a take played at one tempo, fitted to its strikes: a steady take keeps the file's
// beats, a drifting one is followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "score/take_beats.h"
#include "tests/support/performed_piano.h"

namespace {

using testsupport::PianoNote;
using testsupport::PianoPiece;

constexpr int kDivision = 480;

int UsPerQuarter(int bpm) { return 60000000 / bpm; }

std::vector<int64_t> StartsOf(const std::vector<PianoNote>& notes) {
    std::vector<int64_t> starts;
    for (const PianoNote& n : notes) starts.push_back(n.tick);
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Every quarter of the piece's bars.
std::vector<int64_t> QuartersOf(const PianoPiece& piece) {
    std::vector<int64_t> beats;
    for (int64_t at = 0; at < int64_t{piece.bars} * piece.numerator * kDivision; at += kDivision) beats.push_back(at);
    return beats;
}

// The notes of one hand, or of both (hand -1).
std::vector<PianoNote> HandOf(const PianoPiece& piece, int hand) {
    std::vector<PianoNote> notes;
    for (const PianoNote& n : piece.notes)
        if (hand < 0 || n.left == (hand == 1)) notes.push_back(n);
    return notes;
}

// Plays the piece as `how` says (its tempo drifting) at bpm, every tick stretched by stretch (the
// take slower than its file), and expects each fitted beat within `within` ticks of where the same
// playing, without jitter, puts that beat.
void ExpectDriftFollowed(const PianoPiece& piece, testsupport::Performance how, int64_t within, int bpm = 100, double stretch = 1) {
    const auto stretched = [&](std::vector<PianoNote> notes) {
        for (PianoNote& n : notes) n.tick = static_cast<int>(std::lround(n.tick * stretch));
        return notes;
    };
    const std::vector<PianoNote> played = stretched(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(bpm)));
    const std::vector<int64_t> quarters = QuartersOf(piece);
    std::vector<PianoNote> onBeats;
    for (const int64_t q : quarters) onBeats.push_back({static_cast<int>(q), kDivision, 60, false});
    how.jitterMs = 0;
    const std::vector<PianoNote> beatsPlayed = stretched(testsupport::Perform(onBeats, how, kDivision, UsPerQuarter(bpm)));
    const TakeBeats beats = FitTakeBeats(StartsOf(played), quarters, kDivision);
    SCOPED_TRACE(piece.name + ", drift " + std::to_string(how.driftPercent) + " %, " + std::to_string(bpm) + " BPM, stretched " +
                 std::to_string(stretch));
    ASSERT_FALSE(beats.Played().empty());
    for (size_t k = 0; k < beats.Written().size(); ++k) {
        const int64_t beat = beats.Written()[k] / kDivision;
        if (beats.Written()[k] < 0 || beat >= static_cast<int64_t>(quarters.size())) continue;
        EXPECT_LE(std::abs(beats.Played()[k] - beatsPlayed[static_cast<size_t>(beat)].tick), within) << "beat " << beat;
    }
}

// Loose takes played at one tempo, of music in twos and in threes, both hands or one alone: the
// beats stay exactly where the file has them.
TEST(TakeBeatsTest, ASteadyTakeKeepsTheFilesBeats) {
    const struct {
        PianoPiece piece;
        int hand;  // 0 the right, 1 the left, -1 both
        int bpm, jitterMs;
    } cases[] = {
        {testsupport::MoreShapes()[0], -1, 130, 40},       // a boogie
        {testsupport::MoreShapes()[0], 0, 130, 40},
        {testsupport::ThreesAndChords()[1], -1, 160, 40},  // a shuffle
        {testsupport::ThreesAndChords()[1], 0, 130, 40},
        {testsupport::ThreesAndChords()[0], -1, 130, 25},  // a triplet arpeggio
        {testsupport::ThreesAndChords()[0], 1, 160, 40},
        {testsupport::MoreShapes()[4], -1, 160, 40},       // 16th runs
        {testsupport::TwoHandPieces()[1], -1, 100, 25},    // a waltz
    };
    for (const auto& c : cases)
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const testsupport::Performance how{seed, 0, c.jitterMs, 90, 100, 0};
            const std::vector<PianoNote> played = testsupport::Perform(HandOf(c.piece, c.hand), how, kDivision, UsPerQuarter(c.bpm));
            const std::vector<int64_t> strikes = StartsOf(played);
            const TakeBeats beats = FitTakeBeats(strikes, QuartersOf(c.piece), kDivision);
            SCOPED_TRACE(c.piece.name + ", hand " + std::to_string(c.hand) + " at " + std::to_string(c.bpm) + ", seed " + std::to_string(seed));
            size_t moved = 0;
            for (const int64_t t : strikes) moved += beats.OnGrid(t) != t;
            EXPECT_EQ(moved, 0u) << "of " << strikes.size() << " strikes";
        }
}

// Takes whose tempo drifts 2 or 5 % either way and back over eight bars, every note up to 10 ms
// off: each beat is followed to within a 32nd of where it was played, and to within two steps of
// the fit (a 48th of a quarter) where a hand strikes every 8th.
TEST(TakeBeatsTest, ADriftingTakeIsFollowed) {
    const struct {
        PianoPiece piece;
        int64_t within;
    } cases[] = {{testsupport::TwoHandPieces()[0], kDivision / 8}, {testsupport::TwoHandPieces()[1], kDivision / 8},
                 {testsupport::ThreesAndChords()[2], kDivision / 8}, {testsupport::MoreShapes()[4], kDivision / 8},
                 {testsupport::MoreShapes()[0], kDivision / 48}, {testsupport::MoreShapes()[1], kDivision / 48}};
    for (const auto& [piece, within] : cases)
        for (const int drift : {2, -2, 5, -5}) {
            testsupport::Performance how{static_cast<unsigned>(10 + drift), 0, 10, 90, 100, 0};
            how.driftPercent = drift;
            ExpectDriftFollowed(piece, how, within);
        }
}

// A take of 1,200 beats (16th runs over quarters, 300 bars) whose tempo drifts 2 % either way and
// back every eight bars, every note up to 10 ms off: the fit works at any length, each beat followed
// to within a 32nd of where it was played.
TEST(TakeBeatsTest, ALongDriftingTakeIsFollowedToItsEnd) {
    const PianoPiece piece = testsupport::Repeated(testsupport::MoreShapes()[4], 300);
    testsupport::Performance how{3, 0, 10, 90, 100, 0};
    how.driftPercent = 2;
    const std::vector<PianoNote> played = testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(120));
    const std::vector<int64_t> quarters = QuartersOf(piece);
    ASSERT_EQ(quarters.size(), 1200u);
    std::vector<PianoNote> onBeats;
    for (const int64_t q : quarters) onBeats.push_back({static_cast<int>(q), kDivision, 60, false});
    how.jitterMs = 0;
    const std::vector<PianoNote> beatsPlayed = testsupport::Perform(onBeats, how, kDivision, UsPerQuarter(120));
    const TakeBeats beats = FitTakeBeats(StartsOf(played), quarters, kDivision);
    ASSERT_FALSE(beats.Played().empty());
    size_t off = 0;
    for (size_t k = 0; k < beats.Written().size(); ++k) {
        const int64_t beat = beats.Written()[k] / kDivision;
        if (beats.Written()[k] < 0 || beat >= static_cast<int64_t>(quarters.size())) continue;
        off += std::abs(beats.Played()[k] - beatsPlayed[static_cast<size_t>(beat)].tick) > kDivision / 8;
    }
    EXPECT_EQ(off, 0u);
}

// Takes off their file's tempo from the first beat on: played steadily 2 % slower or faster (8th
// triplets at 160 BPM, bars of eighths and of triplets at 120 BPM up to 25 ms off), or swinging 5 %
// from a slower start (those bars and 16th runs at 160 BPM up to 25 ms off). A first tempo other
// than the file's costs as much as a change: so a steady take is not read as drifting from its
// start, and one that starts off its tempo is still followed, to within a 32nd of each beat.
TEST(TakeBeatsTest, ATakeOffItsFilesTempoFromTheStartIsFollowed) {
    const struct {
        PianoPiece piece;
        int bpm, jitterMs, driftPercent;
        double stretch;
    } cases[] = {{testsupport::ThreesAndChords()[0], 160, 10, 0, 1.02},
                 {testsupport::MoreShapes()[1], 120, 25, 0, 0.98},
                 {testsupport::MoreShapes()[1], 160, 25, 5, 1},
                 {testsupport::MoreShapes()[4], 160, 25, 5, 1}};
    for (const auto& c : cases) {
        testsupport::Performance how{1, 0, c.jitterMs, 90, 100, 0};
        how.driftPercent = c.driftPercent;
        ExpectDriftFollowed(c.piece, how, kDivision / 8, c.bpm, c.stretch);
    }
}

// Loose takes whose beats wander a little, no further than their own scatter explains (a tempo 1 %
// either way and back every two bars and a half, every note up to 25 ms off): the beats stay where
// the file has them, so a take that reads either way is read on the file's beats.
TEST(TakeBeatsTest, ABeatWanderingWithinTheTakesScatterStaysWritten) {
    const struct {
        PianoPiece piece;
        unsigned seed;
    } cases[] = {{testsupport::MoreShapes()[4], 2},  // 16th runs: its beats found 1-1.5 spreads away
                 {testsupport::ThreesAndChords()[1], 1}, {testsupport::ThreesAndChords()[1], 2}, {testsupport::ThreesAndChords()[1], 3}};
    for (const auto& [piece, seed] : cases) {
        testsupport::Performance how{seed, 0, 25, 90, 100, 0};
        how.driftPercent = 1;
        how.driftTicks = 7500;
        const std::vector<int64_t> strikes = StartsOf(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(100)));
        const TakeBeats beats = FitTakeBeats(strikes, QuartersOf(piece), kDivision);
        SCOPED_TRACE(piece.name + ", seed " + std::to_string(seed));
        size_t moved = 0;
        for (const int64_t t : strikes) moved += beats.OnGrid(t) != t;
        EXPECT_EQ(moved, 0u) << "of " << strikes.size() << " strikes";
    }
}

// A take fitted before is known again by all it was fitted with: the same strikes on other beats,
// or at a division too fine to fit, are fitted anew.
TEST(TakeBeatsTest, TheSameStrikesOnOtherBeatsAreFittedAnew) {
    const PianoPiece piece = testsupport::TwoHandPieces()[0];
    testsupport::Performance how{7, 0, 10, 90, 100, 0};
    how.driftPercent = 5;
    const std::vector<int64_t> strikes = StartsOf(testsupport::Perform(piece.notes, how, kDivision, UsPerQuarter(100)));
    std::vector<int64_t> offBeats = QuartersOf(piece);
    for (int64_t& beat : offBeats) beat += kDivision / 2;

    const TakeBeats onQuarters = FitTakeBeats(strikes, QuartersOf(piece), kDivision);
    const TakeBeats offBeat = FitTakeBeats(strikes, offBeats, kDivision);
    const TakeBeats tooFine = FitTakeBeats(strikes, QuartersOf(piece), 3);
    ASSERT_GT(onQuarters.Written().size(), 2u);
    ASSERT_GT(offBeat.Written().size(), 2u);
    const auto inBeat = [](int64_t tick) { return (tick % kDivision + kDivision) % kDivision; };
    EXPECT_EQ(inBeat(onQuarters.Written()[1]), 0);
    EXPECT_EQ(inBeat(offBeat.Written()[1]), kDivision / 2);
    EXPECT_TRUE(tooFine.Played().empty());
    EXPECT_EQ(FitTakeBeats(strikes, QuartersOf(piece), kDivision).Played(), onQuarters.Played());
}

}  // namespace

// The played tempo is sought up to 8 % from the file's: takes of 16th runs and of a boogie whose
// tempo swings 7 % either way and back every eight bars, every note up to 10 ms off, are followed to
// within a 16th of each beat played.
TEST(TakeBeatsTest, ATempoSwingingSevenPercentIsFollowed) {
    for (const PianoPiece& piece : {testsupport::MoreShapes()[4], testsupport::MoreShapes()[0]})
        for (const int drift : {7, -7}) {
            testsupport::Performance how{3, 0, 10, 90, 100, 0};
            how.driftPercent = drift;
            ExpectDriftFollowed(piece, how, kDivision / 16);
        }
}
