// Sound library files that the local web service offers from outside its catalogue folder (a
// large file installed on the machine, say), each under a name of its own below the library.
#ifndef TESTS_SUPPORT_WEBSERVICE_SOUND_FILE_TABLE_H
#define TESTS_SUPPORT_WEBSERVICE_SOUND_FILE_TABLE_H

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

class SoundFileTable {
public:
    // `name` is a relative path of plain segments ("Halvorn.sf2", "Piano/a.bin"); `path` a
    // readable file. False with the reason otherwise.
    bool add(const QString& name, const QString& path, QString* problem = nullptr);
    // The file offered under `name`; empty when none is.
    QString pathFor(const QString& name) const;
    QStringList names() const;

private:
    mutable QMutex mutex_;
    QMap<QString, QString> files_;
};

#endif
