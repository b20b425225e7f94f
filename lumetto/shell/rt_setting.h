// The settings of a practice run and how they reach the score engine: play mode, the engine's
// edit mode, the matching and recording units, the level and the practice sound.
#ifndef LUMETTO_SHELL_RT_SETTING_H
#define LUMETTO_SHELL_RT_SETTING_H

#include <QJsonObject>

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

    // The index of a unit that follows the level (the indices' value at start).
    static constexpr int kByLevel = 4;

    // Table setters: kByLevel gives the unit back to the level; another index outside 0..2
    // changes nothing and calls nothing.
    void setTimeForMatch(int index);
    void setDelayForMatch(int index);
    void setQuantizing(int index);
    void setDuration(int index);
    int timeForMatch() const { return timeForMatch_; }
    int delayForMatch() const { return delayForMatch_; }
    int quantizing() const { return quantizing_; }
    int duration() const { return duration_; }

    // The level's table entry for every engine unit that follows the level, the chosen entry for
    // the others; noStore applies without keeping the level.
    void setLevel(int level, bool noStore);
    int level() const { return level_; }
    void setSound(int sound) { sound_ = sound; }
    int sound() const { return sound_; }

    // The chosen units in the settings file's "practice" object. Reading calls nothing; an
    // index neither in 0..2 nor kByLevel, or not a number, keeps the field.
    void writeJson(QJsonObject& root) const;
    void readJson(const QJsonObject& root);

    // Every field back to its value at start.
    void restoreDefaults() { *this = RtSetting(); }

private:
    RtSetting() = default;

    int playMode_ = 0;
    int rtEditMode_ = 1;
    // The note-value unit of an index, or the level's when it follows the level.
    int unitOf(int index, int level) const { return levelUnit(isLevelIndex(index) ? index : level); }
    // Stores a unit's index and gives its unit to the engine; false for an index of neither kind.
    bool chooseUnit(int index, int* stored);

    int timeForMatch_ = kByLevel;
    int delayForMatch_ = kByLevel;
    int quantizing_ = kByLevel;
    int duration_ = kByLevel;
    int level_ = 1;
    int sound_ = 1;
};

#endif
