// The scripted pointer: {"drag": ITEM, "points": [[x, y], ...], "stepMs": MS} presses the left
// button at the first point of the item, moves through the others and releases at the last, as
// a user's mouse would, through the window's own event handling.
#ifndef LUMETTO_SHELL_DRIVE_POINTER_H
#define LUMETTO_SHELL_DRIVE_POINTER_H

#include <QJsonArray>
#include <QString>

class QQuickItem;
class QQuickWindow;

// The item of that objectName among the window's visible items (a list's delegates too, which
// are no QObject children of the list); null when there is none.
QQuickItem* findSceneItem(QQuickWindow* window, const QString& name);
// Empty on success, else why nothing was dragged. Points are in the item's coordinates. With
// stepMs (1 to 1000) the events' times lie that far apart, as a flick needs them; with 0 they
// carry no time.
QString dragThrough(QQuickWindow* window, QQuickItem* item, const QJsonArray& points, int stepMs = 0);

#endif
