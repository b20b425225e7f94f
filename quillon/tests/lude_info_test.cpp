#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/lude_info.h"

static bool operator==(const LudeInfo& a, const LudeInfo& b) {
    return a.start == b.start && a.end == b.end && a.code == b.code;
}

static std::ostream& operator<<(std::ostream& out, const LudeInfo& l) {
    return out << "{" << l.start << ", " << l.end << ", " << l.code << "}";
}

namespace quillon {
namespace {

const NoteTimeInfo kFourNotes[] = {{1000, 1500, 60}, {2000, 2500, 62}, {5000, 5500, 64}, {6000, 6500, 65}};

struct LudeCase {
    std::u16string text;
    int noteCount;
    int totalTime;
    std::vector<LudeInfo> expected;
};

TEST(ComputeLudeInfoTest, BlocksBetweenHashesGiveSectionsAndLudes) {
    const LudeCase cases[] = {
        {u"la la # li li", 4, 9000,
         {{0, 1000, 0}, {1000, 2500, 100}, {2500, 5000, 90}, {5000, 6500, 101}, {6500, 9000, 200}}},
        // A song ending with its last note has no postlude.
        {u"la la li li", 4, 6500, {{0, 1000, 0}, {1000, 6500, 100}}},
        // "#" with a digit is a mark inside the block.
        {u"la #2 la li li", 4, 6500, {{0, 1000, 0}, {1000, 6500, 100}}},
        // More syllables than notes: indexes stay inside the note array.
        {u"la la la la la la # li", 4, 9000,
         {{0, 1000, 0}, {1000, 6500, 100}, {6500, 6000, 90}, {6000, 6500, 101}, {6500, 9000, 200}}},
        // A one-syllable block closing on its last character.
        {u"a#", 4, 9000, {{0, 1000, 0}, {1000, 1500, 100}, {1500, 9000, 200}}},
        {u"  # ", 4, 9000, {}},
        {u"la la", 0, 9000, {}},
    };
    for (const LudeCase& c : cases)
        EXPECT_EQ(ComputeLudeInfo(c.text, kFourNotes, c.noteCount, c.totalTime), c.expected)
            << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace quillon
