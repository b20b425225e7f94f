/*
 * Holds the print choices in one shared object that is never destroyed. Hiding the lyrics sets
 * their print size to 0, and the hidden flag then keeps followStaffLyricSize from showing them
 * again until they are switched back on.
 */
#include "views/print_setting.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>

PrintSetting* PrintSetting::instance() {
    static PrintSetting* setting = new PrintSetting;
    return setting;
}

void PrintSetting::setPrintLyricSize(int size) { printLyricSize = std::clamp(size, 0, 10); }

void PrintSetting::setPrintChordSize(int size) { printChordSize = std::clamp(size, 0, 10); }

void PrintSetting::hideLyrics(int flag, int staffLyricSize) {
    if (flag != 0 && flag != 1) return;
    lyricsHidden_ = flag == 1;
    setPrintLyricSize(lyricsHidden_ ? 0 : staffLyricSize);
}

void PrintSetting::followStaffLyricSize(int size) {
    if (!lyricsHidden_) setPrintLyricSize(size);
}

void PrintSetting::writeJson(QJsonObject& root) const {
    root["print"] = QJsonObject{{"HideLyrics", lyricsHidden_}, {"RepeatBars", repeatBars}};
}

void PrintSetting::readJson(const QJsonObject& root) {
    const QJsonObject print = root.value("print").toObject();
    if (print.value("HideLyrics").isBool()) {
        lyricsHidden_ = print.value("HideLyrics").toBool();
        // A stored true also sets the size to 0; false leaves the size as it is.
        if (lyricsHidden_) printLyricSize = 0;
    }
    const QJsonValue repeat = print.value("RepeatBars");
    // Clamping comes before the cast because a double beyond int's range has no defined
    // conversion; 7.0 gives 1.
    if (repeat.isDouble() && !std::isnan(repeat.toDouble()))
        repeatBars = static_cast<int>(std::clamp(repeat.toDouble(), 0.0, 1.0));
}

void PrintSetting::margins(int* top, int* bottom, int* left, int* right) const {
    if (top) *top = marginTop;
    if (bottom) *bottom = marginBottom;
    if (left) *left = marginLeft;
    if (right) *right = marginRight;
}
