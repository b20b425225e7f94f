// Leaving practice: the song loaded again without record tracks draws its page.
#include "recorder_fixture.h"

namespace {

class PracticeReloadTest : public RecorderTest {
protected:
    testsupport::FakeMeasurer measurer_;
};

TEST_F(PracticeReloadTest, ThePlainLoadAfterAPracticeLoadDrawsItsPage) {
    for (int mode : {1, 3, 7}) {
        SCOPED_TRACE("edit mode " + std::to_string(mode));
        NX_ResizeStaff(1400, 760);
        LoadPractice(mode);
        int x = 0, y = 0;
        ASSERT_GT(NX_UpdateTime(0, &x, &y), 0);
        NX_SetRtEditMode(0);
        NX_StopRecording();
        ASSERT_EQ(NX_SetMidiFile(U16(WriteSong()).c_str(), 3, false, -1), 1);
        EXPECT_EQ(E().Staff()->recordTrackCount, 0);
        EXPECT_GT(NX_GetScorePage(), 0);
        EXPECT_GT(NX_UpdateTime(4000, &x, &y) + NX_GetScorePage(), 0);
        // Resizing renders it anew.
        EXPECT_GT(NX_ResizeStaff(1200, 700), 0);
    }
}

}  // namespace
