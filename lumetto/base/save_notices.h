// Texts of the notices of the program's saves, in the UI language (a QLocale::Language number:
// French, Korean and Chinese have their own texts, anything else is English).
#ifndef LUMETTO_BASE_SAVE_NOTICES_H
#define LUMETTO_BASE_SAVE_NOTICES_H

#include <QString>

// What a save writes.
enum class SavedFile { Settings, User, Albums, RecentSongs, Recording, AlbumPicture, PracticeResult };

// "Couldn't save <what> to <path> (<reason>)."; without a reason the brackets are left out.
QString saveFailedText(SavedFile file, const QString& path, const QString& reason, int language);
// A recording that could not be written: saveFailedText, then what the user can do.
QString recordingFailedText(const QString& path, const QString& reason, int language);
// A file at start-up that could not be read: kept as <backup> (or, with no backup, left as it
// is), and the defaults are used.
QString damagedFileText(const QString& path, const QString& backup, int language);
// An album file at start-up that could not be read whole: copied to <backup> (or, with no backup,
// not copied), and left as it is with every album picture until the albums change.
QString damagedAlbumsText(const QString& path, const QString& backup, int language);
// The title of the box that reports the saves failed at exit.
QString saveFailedTitle(int language);

#endif
