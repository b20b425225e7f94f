// {"watch": "ITEM.PROPERTY"} counts the property's changes from then on; {"changes":
// "ITEM.PROPERTY"} gives the count: how many times a control acted, whatever its value ends at
// (a toggle clicked ten times ends where it began).
#ifndef LUMETTO_SHELL_DRIVE_WATCH_H
#define LUMETTO_SHELL_DRIVE_WATCH_H

#include <QObject>
#include <QPointer>

class PropertyWatch : public QObject {
    Q_OBJECT
public:
    // Counts the changes of the object's property that has a notify signal; `ok()` false else.
    PropertyWatch(QObject* object, const QByteArray& property);
    bool ok() const { return ok_; }
    int changes() const { return changes_; }

private slots:
    void changed() { ++changes_; }

private:
    bool ok_ = false;
    int changes_ = 0;
};

#endif
