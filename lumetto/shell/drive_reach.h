// {"reach": true}: the controls and texts of the window that a user cannot see whole, however
// the pages are scrolled: cut by the window's edge or by an item that clips its children, or cut
// short by their own eliding or line limit; and the controls that lie over one another on a page
// or a popup.
#ifndef LUMETTO_SHELL_DRIVE_REACH_H
#define LUMETTO_SHELL_DRIVE_REACH_H

#include <QJsonArray>

class QQuickWindow;

// One object per visible control or text that no scrolling brings wholly into view, its own
// parts left out: {"item", "text", "rect" [x, y, w, h] in the window, "cutBy"} ("window" or
// the clipping item's name), or {"item", "text", "rect", "cutShort": true} for a text that shows
// only part of itself; then one per pair of shown controls, neither part of the other,
// whose shown parts meet: {"item", "text", "rect" (where they meet), "overlaps"}.
QJsonArray unreachableItems(QQuickWindow* window);

#endif
