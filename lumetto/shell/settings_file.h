// The general settings file "settings/generalsetting.json" of the data folder: the intro
// index, the interface language and the keyboard, audio and staff settings.
#ifndef LUMETTO_SHELL_SETTINGS_FILE_H
#define LUMETTO_SHELL_SETTINGS_FILE_H

#include <QJsonObject>
#include <QString>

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
    // The practice mode a restart brings back for a kept one, 0 for no practice mode. The page's
    // play and edit choices come back while the edit choice practises a hand; with edit "Off"
    // (no practice), the mode the practice dialog offers for that play mode, 10 or 21.
    static int keptPracticeMode(int mode) {
        if (mode / 10 < 1 || mode / 10 > 2 || mode % 10 > 2) return 0;
        if (mode % 10 == 2) return mode / 10 == 1 ? 10 : 21;
        return mode;
    }

    explicit SettingsFile(QString appFolder);
    QString path() const;

    // Fills `values`, the keyboard and audio settings and `staff` from the file. A missing or
    // unreadable file, or text that is not a JSON object, changes nothing and returns false.
    // A null or missing "intro" or "language" keeps its value; any other non-integer gives 0.
    // A missing or mistyped entry of "countIn" keeps its value; numbers are held in range.
    // A "practice" mode comes back as keptPracticeMode; one that is no practice mode keeps the value.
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
