/*
 * Turns a key's name into a press and a release sent straight to the window, which hands them to
 * the item with active focus. Both events are delivered before the function returns, and a name
 * that is refused sends nothing.
 */
#include "shell/drive_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>

QString typeKey(QQuickWindow* window, const QString& name, QString* holder) {
    if (window == nullptr) return QStringLiteral("no window");
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    // A sequence of several strokes, such as "A, B", has a count of 2 and is refused.
    if (name.isEmpty() || sequence.count() != 1) return QStringLiteral("key needs one key's name");
    // One number holds the key and its modifiers together: "Ctrl+A" splits into Key_A and
    // ControlModifier.
    const int combined = sequence[0];
    const auto key = static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask);
    const auto modifiers = static_cast<Qt::KeyboardModifiers>(combined & Qt::KeyboardModifierMask);
    // A key that writes a character carries it, as a text field expects.
    QString text;
    if (key == Qt::Key_Space) text = QStringLiteral(" ");
    else if (key >= Qt::Key_Exclam && key <= Qt::Key_AsciiTilde) text = QChar(key).toLower();
    if (holder != nullptr) {
        // Read before the press, since handling the key may move the focus.
        const QQuickItem* item = window->activeFocusItem();
        *holder = item != nullptr ? item->objectName() : QString();
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
    return QString();
}
