/*
 * Filters the window's close events: refused during a sound download, otherwise announced once.
 */
#include "shell/pst_viewer.h"

#include <QEvent>

#include "shell/pstmgr.h"

Pst_Viewer::~Pst_Viewer() = default;

bool Pst_Viewer::event(QEvent* event) {
    if (event->type() == QEvent::Close && manager_ != nullptr && manager_->isSoundDownloading()) {
        event->ignore();
        manager_->requestClose();
    }
    const bool handled = QQuickView::event(event);
    if (event->type() == QEvent::Close && event->isAccepted() && !closed_) {
        // Set before the signal, so its slots already see closed() as true.
        closed_ = true;
        emit closeTaken();
    }
    return handled;
}
