#include "views/print_setting.h"

#include <algorithm>

PrintSetting* PrintSetting::instance() {
    static PrintSetting* setting = new PrintSetting;
    return setting;
}

void PrintSetting::setPrintLyricSize(int size) { printLyricSize = std::clamp(size, 0, 10); }

void PrintSetting::setPrintChordSize(int size) { printChordSize = std::clamp(size, 0, 10); }

void PrintSetting::hideLyrics(int flag, int staffLyricSize) {
    if (flag == 1) setPrintLyricSize(0);
    else if (flag == 0) setPrintLyricSize(staffLyricSize);
}

void PrintSetting::margins(int* top, int* bottom, int* left, int* right) const {
    if (top) *top = marginTop;
    if (bottom) *bottom = marginBottom;
    if (left) *left = marginLeft;
    if (right) *right = marginRight;
}
