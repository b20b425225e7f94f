/*
 * Counts a property's changes by connecting its notify signal, found by name at run time, to a
 * slot.
 */
#include "shell/drive_watch.h"

#include <QMetaMethod>
#include <QMetaProperty>

PropertyWatch::PropertyWatch(QObject* object, const QByteArray& property) {
    if (object == nullptr) return;
    const int index = object->metaObject()->indexOfProperty(property.constData());
    if (index < 0) return;
    const QMetaProperty meta = object->metaObject()->property(index);
    if (!meta.hasNotifySignal()) return;
    // Both indices count inherited methods, as the index form of connect expects.
    const int slot = metaObject()->indexOfSlot("changed()");
    ok_ = QMetaObject::connect(object, meta.notifySignalIndex(), this, slot) != nullptr;
}
