/*
 * Finds an item in the window's visual tree and plays a left-button drag over it as mouse events
 * sent straight to the window. The whole path is checked and converted before the press, so a
 * refused call sends nothing and leaves no button held down. Timed drags take their start from a
 * shared clock that moves forward from one drag to the next.
 */
#include "shell/drive_pointer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxPoints = 1000;
constexpr int kMaxStepMs = 1000;

// `time` 0 leaves the event's time unset.
void send(QQuickWindow* window, QEvent::Type type, const QPointF& scene, Qt::MouseButtons buttons, ulong time) {
    // A move is caused by no button, while `buttons` still tells which one is held during it.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene.toPoint()), button, buttons, Qt::NoModifier);
    if (time != 0) event.setTimestamp(time);
    QCoreApplication::sendEvent(window, &event);
}

// Event times that only grow, from one drag to the next.
ulong dragStartTime() {
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid()) clock.start();
    // The step of 1,000,000 ms is the length of the longest drag allowed, 1000 points at 1000 ms,
    // so a drag's last event never lies later than the next drag's start.
    last = std::max(last + kMaxStepMs * kMaxPoints, static_cast<ulong>(clock.elapsed()) + 1);
    return last;
}

// Depth first, an item before its children, so the first match in that order wins when names
// repeat. It follows childItems, the visual tree, which can differ from QObject ownership.
QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name)) return found;
    return nullptr;
}

}  // namespace

QQuickItem* findSceneItem(QQuickWindow* window, const QString& name) {
    if (window == nullptr || window->contentItem() == nullptr || name.isEmpty()) return nullptr;
    return findIn(window->contentItem(), name);
}

QString dragThrough(QQuickWindow* window, QQuickItem* item, const QJsonArray& points, int stepMs) {
    if (window == nullptr) return QStringLiteral("no window");
    if (item == nullptr) return QStringLiteral("no such item");
    if (points.isEmpty() || points.size() > kMaxPoints)
        return QStringLiteral("points needs 1 to %1 [x, y] pairs").arg(kMaxPoints);
    if (stepMs < 0 || stepMs > kMaxStepMs) return QStringLiteral("stepMs needs 0 to %1").arg(kMaxStepMs);
    std::vector<QPointF> scene;
    for (const QJsonValue& value : points) {
        const QJsonArray pair = value.toArray();
        if (!value.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            return QStringLiteral("points needs 1 to %1 [x, y] pairs").arg(kMaxPoints);
        // The points are fixed in scene coordinates here, so an item that moves during the drag
        // does not bend the path.
        scene.push_back(item->mapToScene(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble())));
    }
    const ulong start = stepMs > 0 ? dragStartTime() : 0;
    // With a start of 1000000, a step of 10 and three points, the press is at 1000000, the moves
    // at 1000010 and 1000020, and the release at 1000030.
    const auto time = [&](size_t i) { return start == 0 ? 0 : start + i * static_cast<ulong>(stepMs); };
    send(window, QEvent::MouseButtonPress, scene.front(), Qt::LeftButton, time(0));
    for (size_t i = 1; i < scene.size(); ++i) {
        send(window, QEvent::MouseMove, scene[i], Qt::LeftButton, time(i));
        // The engine's answers and the bindings they move arrive between two moves, as they do
        // for a hand on the mouse.
        QCoreApplication::processEvents();
    }
    // The release comes at the last point, so a single point makes a click without a move.
    send(window, QEvent::MouseButtonRelease, scene.back(), Qt::NoButton, time(scene.size()));
    return QString();
}
