// A note line's entry list keeps the order a vector would, in place and on the heap alike.
#include "score/note_entry_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Indexes(const NoteEntryList& list) {
    std::vector<int> out;
    for (const NoteEntry& e : list) out.push_back(e.noteIndex);
    return out;
}

NoteEntry Entry(int noteIndex) {
    NoteEntry e;
    e.noteIndex = noteIndex;
    return e;
}

// Inserts at the given places, then erases at the given places, checking against a vector.
TEST(NoteEntryList, InsertsAndErasesLikeAVector) {
    struct Case {
        std::vector<int> insertAt;  // position of each insert, clamped to the size
        std::vector<int> eraseAt;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1}},
        {{0, 1, 2, 3}, {0, 0, 0, 0}},             // fills the room in place and empties it
        {{0, 0, 0, 0, 0, 2}, {5, 0, 2}},          // moves to the heap and stays there
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        NoteEntryList list;
        std::vector<int> model;
        int next = 0;
        for (int at : c.insertAt) {
            at = std::min<int>(at, static_cast<int>(model.size()));
            list.insert(list.begin() + at, Entry(next));
            model.insert(model.begin() + at, next++);
            ASSERT_EQ(Indexes(list), model);
        }
        const NoteEntryList copy = list;
        EXPECT_EQ(Indexes(copy), model);
        for (int at : c.eraseAt) {
            list.erase(list.begin() + at);
            model.erase(model.begin() + at);
            ASSERT_EQ(Indexes(list), model);
        }
        EXPECT_EQ(list.empty(), model.empty());
        list.push_back(Entry(99));
        EXPECT_EQ(list[list.size() - 1].noteIndex, 99);
        list.clear();
        EXPECT_TRUE(list.empty());
    }
}

TEST(NoteEntryList, AssignsFewAndMany) {
    for (int n : {0, 3, 4, 5, 12}) {
        std::vector<NoteEntry> source;
        std::vector<int> expected;
        for (int k = 0; k < n; ++k) {
            source.push_back(Entry(k));
            expected.push_back(k);
        }
        NoteEntryList list;
        for (int k = 0; k < 6; ++k) list.push_back(Entry(100 + k));
        list.assign(source.data(), source.data() + source.size());
        EXPECT_EQ(Indexes(list), expected) << n;
    }
}

}  // namespace
