/*
 * Routes a critical message to the installed handler, else to a modal box, else to the log. The
 * handler is looked up anew for each message, so a replacement takes effect at once.
 */
#include "audio/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

namespace {

CriticalBoxHandler& handler() {
    static CriticalBoxHandler s_handler;
    return s_handler;
}

}  // namespace

void setCriticalBoxHandler(CriticalBoxHandler h) { handler() = std::move(h); }

void showCriticalBox(const QString& title, const QString& text) {
    if (handler()) {
        handler()(title, text);
        return;
    }
    // Widgets need a QApplication; with a plain QCoreApplication, or none yet, the cast gives null
    // and the text goes to the log.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QMessageBox::critical(nullptr, title, text);
        return;
    }
    qWarning("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
}
