#include "shell/drive_reach.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QVariant>

#include <algorithm>
#include <vector>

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

QJsonArray sceneBox(const QRectF& rect) {
    return QJsonArray{qRound(rect.x()), qRound(rect.y()), qRound(rect.width()), qRound(rect.height())};
}

// A control that shows whole, with the part of it that the window shows now and the popup it
// lies in (null for the pages).
struct ShownControl {
    const QQuickItem* item;
    QRectF shown;
    const QQuickItem* layer;
};

QRectF shownNow(const QQuickWindow* window, const QQuickItem* item) {
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem())
        if (up->clip()) shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return shown & QRectF(0, 0, window->width(), window->height());
}

const QQuickItem* popupOf(const QQuickItem* item) {
    for (; item != nullptr; item = item->parentItem())
        if (item->inherits("QQuickPopupItem")) return item;
    return nullptr;
}

bool isAncestor(const QQuickItem* up, const QQuickItem* item) {
    for (item = item->parentItem(); item != nullptr; item = item->parentItem())
        if (item == up) return true;
    return false;
}

// The parts of a cut item are not named again.
void collect(const QQuickWindow* window, QQuickItem* item, QJsonArray* found, std::vector<ShownControl>* controls) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    const bool control = isControl(item);
    if ((control || (isText(item) && !item->property("text").toString().isEmpty())) && item->width() > 0 &&
        item->height() > 0) {
        QRectF scene;
        const QString cut = cutBy(window, item, &scene);
        if (!cut.isEmpty()) {
            found->append(QJsonObject{
                {"item", nameOf(item)}, {"text", item->property("text").toString()}, {"rect", sceneBox(scene)}, {"cutBy", cut}});
            return;
        }
        // A text elided or held to fewer lines than it needs is cut short within its own box.
        if (isText(item) && item->property("truncated").toBool())
            found->append(QJsonObject{{"item", nameOf(item)},
                                      {"text", item->property("text").toString()},
                                      {"rect", sceneBox(scene)},
                                      {"cutShort", true}});
        if (control) controls->push_back({item, shownNow(window, item), popupOf(item)});
    }
    for (QQuickItem* child : item->childItems()) collect(window, child, found, controls);
}

// Two controls of one page or popup, neither part of the other, that lie over each other.
void addOverlaps(const std::vector<ShownControl>& controls, QJsonArray* found) {
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const ShownControl& a = controls[i];
            const ShownControl& b = controls[j];
            if (a.layer != b.layer || isAncestor(a.item, b.item) || isAncestor(b.item, a.item)) continue;
            const QRectF both = a.shown & b.shown;
            if (both.width() <= 2 * kSlack || both.height() <= 2 * kSlack) continue;
            found->append(QJsonObject{{"item", nameOf(a.item)},
                                      {"text", a.item->property("text").toString()},
                                      {"rect", sceneBox(both)},
                                      {"overlaps", nameOf(b.item)}});
        }
    }
}

}  // namespace

QJsonArray unreachableItems(QQuickWindow* window) {
    QJsonArray found;
    if (window == nullptr || window->contentItem() == nullptr) return found;
    std::vector<ShownControl> controls;
    collect(window, window->contentItem(), &found, &controls);
    addOverlaps(controls, &found);
    return found;
}
