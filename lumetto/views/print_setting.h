// The print values of the program: layout choices, text sizes and page margins.
#ifndef LUMETTO_VIEWS_PRINT_SETTING_H
#define LUMETTO_VIEWS_PRINT_SETTING_H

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
    void setRepeatBars(int value) { repeatBars = value; }
    void margins(int* top, int* bottom, int* left, int* right) const;
};

#endif
