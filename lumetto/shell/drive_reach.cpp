#include "shell/drive_reach.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QVariant>

#include <algorithm>

namespace {

// Half a pixel either way is rounding, not a cut.
constexpr double kSlack = 0.5;

bool isControl(const QQuickItem* item) {
    return item->inherits("QQuickControl") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isText(const QQuickItem* item) { return item->inherits("QQuickText"); }

QString nameOf(const QQuickItem* item) {
    if (!item->objectName().isEmpty()) return item->objectName();
    QString name = QString::fromLatin1(item->metaObject()->className());
    name = name.left(name.indexOf(QLatin1String("_QML")));
    for (const QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem())
        if (!up->objectName().isEmpty()) return up->objectName() + "/" + name;
    return name;
}

// The item's drawn area in its own coordinates: a text that neither elides nor wraps may draw
// past its box, as far as its content reaches.
QRectF drawnRect(const QQuickItem* item) {
    QRectF rect(0, 0, item->width(), item->height());
    if (!isText(item) || item->property("elide").toInt() != 0) return rect;
    const double contentWidth = item->property("contentWidth").toDouble();
    const double contentHeight = item->property("contentHeight").toDouble();
    if (contentWidth > rect.width()) {
        const int align = item->property("horizontalAlignment").toInt();
        const double spill = contentWidth - rect.width();
        const double left = (align & Qt::AlignRight) ? spill : (align & Qt::AlignHCenter) ? spill / 2 : 0;
        rect.adjust(-left, 0, spill - left, 0);
    }
    if (contentHeight > rect.height()) {
        const int align = item->property("verticalAlignment").toInt();
        const double spill = contentHeight - rect.height();
        const double top = (align & Qt::AlignBottom) ? spill : (align & Qt::AlignVCenter) ? spill / 2 : 0;
        rect.adjust(0, -top, 0, spill - top);
    }
    return rect;
}

// The flickable whose content item this is, or null.
const QQuickItem* flickableOf(const QQuickItem* item) {
    const QQuickItem* up = item->parentItem();
    if (up == nullptr || !up->inherits("QQuickFlickable")) return nullptr;
    return up->property("contentItem").value<QQuickItem*>() == item ? up : nullptr;
}

// Where along one axis the flickable's view would start to show [low, high] whole, as near
// to its current start as its content lets it scroll; its current start when it cannot scroll.
double viewStart(double low, double high, double start, double view, double content, double origin, bool scrolls) {
    if (!scrolls) return start;
    const double wanted = high - low > view ? low : std::clamp(start, high - view, low);
    return std::clamp(wanted, origin, origin + std::max(content, view) - view);
}

// A rectangle in a flickable's content coordinates, in the flickable's own after the scroll
// that best shows it.
QRectF scrolledIntoView(const QQuickItem* flickable, const QRectF& rect) {
    const bool interactive = flickable->property("interactive").toBool();
    const int direction = flickable->property("flickableDirection").toInt();
    double contentWidth = flickable->property("contentWidth").toDouble();
    double contentHeight = flickable->property("contentHeight").toDouble();
    if (contentWidth < 0) contentWidth = flickable->width();
    if (contentHeight < 0) contentHeight = flickable->height();
    // Flickable's directions: 0 automatic, 1 horizontal, 2 vertical, 3 both, 0xc automatic if needed.
    const bool autoDirection = direction == 0 || direction == 0xc;
    const bool across = interactive && (autoDirection ? contentWidth > flickable->width() : (direction & 1) != 0);
    const bool down = interactive && (autoDirection ? contentHeight > flickable->height() : (direction & 2) != 0);
    const double x = viewStart(rect.left(), rect.right(), flickable->property("contentX").toDouble(), flickable->width(),
                               contentWidth, flickable->property("originX").toDouble(), across);
    const double y = viewStart(rect.top(), rect.bottom(), flickable->property("contentY").toDouble(), flickable->height(),
                               contentHeight, flickable->property("originY").toDouble(), down);
    return rect.translated(-x, -y);
}

bool inside(const QRectF& outer, const QRectF& rect) {
    return rect.left() >= outer.left() - kSlack && rect.top() >= outer.top() - kSlack &&
           rect.right() <= outer.right() + kSlack && rect.bottom() <= outer.bottom() + kSlack;
}

// Empty when the item can be seen whole, else what cuts it.
QString cutBy(const QQuickWindow* window, const QQuickItem* item, QRectF* sceneRect) {
    QRectF rect = drawnRect(item);
    const QQuickItem* child = item;
    QString cut;
    for (QQuickItem* up = item->parentItem(); up != nullptr; child = up, up = up->parentItem()) {
        if (flickableOf(child) == up)
            rect = scrolledIntoView(up, rect);
        else
            rect = child->mapRectToItem(up, rect);
        if (cut.isEmpty() && up->clip() && !inside(QRectF(0, 0, up->width(), up->height()), rect)) cut = nameOf(up);
    }
    *sceneRect = rect;
    if (cut.isEmpty() && !inside(QRectF(0, 0, window->width(), window->height()), rect)) cut = QStringLiteral("window");
    return cut;
}

// The parts of a cut item are not named again.
void collect(const QQuickWindow* window, QQuickItem* item, QJsonArray* found) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const bool text = isText(item);
    if ((isControl(item) || (text && !item->property("text").toString().isEmpty())) && item->width() > 0 &&
        item->height() > 0) {
        QRectF scene;
        const QString cut = cutBy(window, item, &scene);
        if (!cut.isEmpty()) {
            found->append(QJsonObject{{"item", nameOf(item)},
                                      {"text", item->property("text").toString()},
                                      {"rect", QJsonArray{qRound(scene.x()), qRound(scene.y()), qRound(scene.width()),
                                                          qRound(scene.height())}},
                                      {"cutBy", cut}});
            return;
        }
    }
    for (QQuickItem* child : item->childItems()) collect(window, child, found);
}

}  // namespace

QJsonArray unreachableItems(QQuickWindow* window) {
    QJsonArray found;
    if (window != nullptr && window->contentItem() != nullptr) collect(window, window->contentItem(), &found);
    return found;
}
