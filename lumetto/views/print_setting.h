// The print values of the program: layout choices, text sizes and page margins.
#ifndef LUMETTO_VIEWS_PRINT_SETTING_H
#define LUMETTO_VIEWS_PRINT_SETTING_H

#include <QJsonObject>

class PrintSetting {
public:
    static PrintSetting* instance();

    int printMode = 3;
    int printStyle = 0;
    int printStyle2 = 1;
    int printStaffStyle1 = 1;
    int printStaffStyle2 = 3;
    int repeatBars = 0;  // 0 "Use", 1 "Not Use"
    int printLyricSize = 4;
    int printChordSize = 2;
    int marginTop = 50;
    int marginBottom = 50;
    int marginLeft = 98;
    int marginRight = 80;

    void setPrintLyricSize(int size);  // kept within 0..10
    void setPrintChordSize(int size);  // kept within 0..10
    // The print page's lyric switch: 1 hides the lyrics, 0 brings back the staff's lyric size
    // that a hide put aside; other values change nothing.
    void hideLyrics(int flag, int staffLyricSize);
    bool lyricsHidden() const { return lyricsHidden_; }
    // The staff's lyric size, which the printout takes while its lyrics are not hidden.
    void followStaffLyricSize(int size);
    void setRepeatBars(int value) { repeatBars = value; }

    // The print page's choices in the settings file's "print" object. Reading calls nothing;
    // a mistyped key keeps its field, "RepeatBars" is held within 0..1.
    void writeJson(QJsonObject& root) const;
    void readJson(const QJsonObject& root);
    void margins(int* top, int* bottom, int* left, int* right) const;

private:
    bool lyricsHidden_ = false;
};

#endif
