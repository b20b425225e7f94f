// The settings of a practice run and how they reach the score engine: play mode, the engine's
// edit mode, the matching and recording units, the level and the practice sound.
#ifndef LUMETTO_SHELL_RT_SETTING_H
#define LUMETTO_SHELL_RT_SETTING_H

class RtSetting {
public:
    // Created on first use, never destroyed.
    static RtSetting* instance();

    // The note-value denominator of a level-table index (8, 16, 32); 0 outside 0..2.
    static int levelUnit(int index);
    static bool isLevelIndex(int index) { return index >= 0 && index <= 2; }

    // 0 no practice, 1 right hand, 2 both hands.
    void setPlayMode(int mode);
    int playMode() const { return playMode_; }
    void setRtEditMode(int mode);
    int rtEditMode() const { return rtEditMode_; }

    // Table setters: an index outside 0..2 changes nothing and calls nothing.
    void setTimeForMatch(int index);
    void setDelayForMatch(int index);
    void setQuantizing(int index);
    void setDuration(int index);
    int timeForMatch() const { return timeForMatch_; }
    int delayForMatch() const { return delayForMatch_; }
    int quantizing() const { return quantizing_; }
    int duration() const { return duration_; }

    // All four engine units from the level's table entry; noStore applies without keeping it.
    void setLevel(int level, bool noStore);
    int level() const { return level_; }
    void setSound(int sound) { sound_ = sound; }
    int sound() const { return sound_; }

    // Every field back to its value at start.
    void restoreDefaults() { *this = RtSetting(); }

private:
    RtSetting() = default;

    int playMode_ = 0;
    int rtEditMode_ = 1;
    int timeForMatch_ = 4;
    int delayForMatch_ = 4;
    int quantizing_ = 4;
    int duration_ = 4;
    int level_ = 1;
    int sound_ = 1;
};

#endif
