// The general settings file "settings/generalsetting.json" of the data folder: the intro
// index, the interface language and the keyboard, audio and staff settings. Also the JSON file
// reading and writing that the user file shares.
#ifndef LUMETTO_SHELL_SETTINGS_FILE_H
#define LUMETTO_SHELL_SETTINGS_FILE_H

#include <QFileDevice>
#include <QJsonObject>
#include <QString>

class StaffSetting;

// The warning of every settings or user file that cannot be read or written.
extern const char* const kSaveFileWarning;

// How reading a JSON object file went.
enum class JsonFileRead {
    Read,
    Missing,     // no file (a first start): no error
    Unreadable,  // there, but it cannot be opened
    Damaged,     // its text is not a JSON object
};

// Reads a file holding one JSON object. False when there is no file, and with the warning
// when it cannot be opened or its text is not a JSON object; `object` is then left alone.
bool readJsonObjectFile(const QString& path, QJsonObject* object, JsonFileRead* outcome = nullptr);

// Moves a damaged file aside to "<path>.bak" (replacing an older one) before anything replaces
// it; the backup's path, or empty when the file could not be moved.
QString keepDamagedFile(const QString& path);

// Writes `object` as indented JSON text, creating the folders. The file is replaced only once
// everything is written, so a failed write keeps the old file. With `permissions` the new file
// gets exactly those. False, with the warning and the system's reason in `problem`, on failure.
bool writeJsonObjectFile(const QString& path, const QJsonObject& object,
                         QFileDevice::Permissions permissions = {}, QString* problem = nullptr);

class SettingsFile {
public:
    // What the file carries besides the keyboard and audio singletons.
    struct Values {
        int introIndex = 0;
        int language = 0;  // a QLocale::Language number
    };

    explicit SettingsFile(QString appFolder);
    QString path() const;

    // Fills `values`, the keyboard and audio settings and `staff` from the file. A missing or
    // unreadable file, or text that is not a JSON object, changes nothing and returns false.
    // A null or missing "intro" or "language" keeps its value; any other non-integer gives 0.
    bool load(Values* values, StaffSetting* staff, JsonFileRead* outcome = nullptr) const;
    // "intro" is the intro index plus one, so every saved run advances it.
    bool save(const Values& values, const StaffSetting& staff, QString* problem = nullptr) const;

private:
    QString appFolder_;
};

#endif
