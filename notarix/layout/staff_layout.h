// Layout state of the current page (only what the score model reads so far).
#ifndef NOTARIX_LAYOUT_STAFF_LAYOUT_H
#define NOTARIX_LAYOUT_STAFF_LAYOUT_H

#include <cstdint>

struct StaffLayout {
    static constexpr uint32_t kScreen = 0x1;
    static constexpr uint32_t kPrint = 0x2;
    static constexpr uint32_t kGradeView = 0x4;
    static constexpr uint32_t kManyCourses = 0x10;
    static constexpr uint32_t kFewCourses = 0x20;

    uint32_t layoutFlags = kScreen;
    int32_t rap1StartTempoIndex = 0;
};

#endif
