// The general settings file "settings/generalsetting.json" of the data folder: the intro
// index, the interface language and the keyboard, audio and staff settings.
#ifndef LUMETTO_SHELL_SETTINGS_FILE_H
#define LUMETTO_SHELL_SETTINGS_FILE_H

#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <iterator>

#include "base/json_file.h"

class StaffSetting;

class SettingsFile {
public:
    // What the file carries besides the keyboard and audio singletons.
    struct Values {
        int introIndex = 0;
        int language = 0;  // a QLocale::Language number
        // The count-in page's click: sound 0..2, volume 0..127, heard to the song's or the
        // repeated section's end.
        int metronomeSound = 2;
        int countInVolume = 64;
        bool metronomeToEnd = false;
        bool loopMetronomeToEnd = false;
        // The practice mode: play mode 1 or 2 times ten plus the edit choice 0..2.
        int practiceMode = 21;
    };
    // The practice modes the practice settings page shows (play "Right Hand" or "Both" times
    // ten plus edit "Right Hand", "Both" or "Off"), which hold the practice dialog's 10 and 21.
    static constexpr int kShownPracticeModes[] = {10, 11, 12, 20, 21, 22};
    static bool isShownPracticeMode(int mode) {
        return std::find(std::begin(kShownPracticeModes), std::end(kShownPracticeModes), mode) !=
               std::end(kShownPracticeModes);
    }

    explicit SettingsFile(QString appFolder);
    QString path() const;

    // Fills `values`, the keyboard and audio settings and `staff` from the file. A missing or
    // unreadable file, or text that is not a JSON object, changes nothing and returns false.
    // A null or missing "intro" or "language" keeps its value; any other non-integer gives 0.
    // A missing or mistyped entry of "countIn" keeps its value; numbers are held in range.
    // A "practice" mode comes back when the practice page shows it; any other keeps the value.
    bool load(Values* values, StaffSetting* staff, JsonFileRead* outcome = nullptr) const;
    // "intro" is the intro index plus one, so every saved run advances it.
    bool save(const Values& values, const StaffSetting& staff, QString* problem = nullptr) const;
    // The file's object, as save writes it.
    QJsonObject toJson(const Values& values, const StaffSetting& staff) const;
    // Replaces the file by the object, whole or not at all.
    bool write(const QJsonObject& root, QString* problem = nullptr) const;

private:
    QString appFolder_;
};

#endif
