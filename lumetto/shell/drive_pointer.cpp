#include "shell/drive_pointer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace {

constexpr int kMaxPoints = 1000;

void send(QQuickWindow* window, QEvent::Type type, const QPointF& scene, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene.toPoint()), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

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

QString dragThrough(QQuickWindow* window, QQuickItem* item, const QJsonArray& points) {
    if (window == nullptr) return QStringLiteral("no window");
    if (item == nullptr) return QStringLiteral("no such item");
    if (points.isEmpty() || points.size() > kMaxPoints)
        return QStringLiteral("points needs 1 to %1 [x, y] pairs").arg(kMaxPoints);
    std::vector<QPointF> scene;
    for (const QJsonValue& value : points) {
        const QJsonArray pair = value.toArray();
        if (!value.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            return QStringLiteral("points needs 1 to %1 [x, y] pairs").arg(kMaxPoints);
        scene.push_back(item->mapToScene(QPointF(pair.at(0).toDouble(), pair.at(1).toDouble())));
    }
    send(window, QEvent::MouseButtonPress, scene.front(), Qt::LeftButton);
    for (size_t i = 1; i < scene.size(); ++i) {
        send(window, QEvent::MouseMove, scene[i], Qt::LeftButton);
        // The engine's answers and the bindings they move arrive between two moves, as they do
        // for a hand on the mouse.
        QCoreApplication::processEvents();
    }
    send(window, QEvent::MouseButtonRelease, scene.back(), Qt::NoButton);
    return QString();
}
