// The scripted keyboard: {"key": NAME} presses and lets go one key ("Space", "Escape", "A", as
// a key sequence names it) through the window's own event handling, so that it reaches the item
// that holds the keys, as a user's key would.
#ifndef LUMETTO_SHELL_DRIVE_KEYS_H
#define LUMETTO_SHELL_DRIVE_KEYS_H

#include <QString>

class QQuickWindow;

// Empty on success, else why no key was typed. `holder` gets the objectName of the item that
// held the keys when the key went down (empty when it has none or no item does).
QString typeKey(QQuickWindow* window, const QString& name, QString* holder);

#endif
