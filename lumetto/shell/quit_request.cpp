/*
 * Ends the running event loops on every call but emits quitAsked() once.
 */
#include "shell/quit_request.h"

#include <QCoreApplication>

void QuitRequest::ask() {
    QCoreApplication::exit(0);
    if (asked_) return;
    asked_ = true;
    emit quitAsked();
}
