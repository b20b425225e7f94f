/*
 * Draws one notation record with a QPainter. paintDrawRecord picks the routine by the record's
 * kind, and the routine turns the record's coordinates, colour and tags into one drawing call.
 * Where settings are given, their colours can replace the record's own, and a mark size of 0 hides
 * fingering or dynamic marks. The painter's pen, brush, font and hints are not restored, so a
 * caller must not count on them afterwards.
 */
#include "views/record_painter.h"

#include <QFont>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>

#include "base/image_utils.h"
#include "views/font_faces.h"
#include "views/staff_setting.h"

namespace {

constexpr int kGroupChord = 0;
constexpr int kGroupLyric = 2;
constexpr int kMarkFingering = 2;
constexpr int kMarkDynamic = 3;
constexpr uint32_t kKeySignEllipse = 255;

QString recordText(const NoteItem& r) {
    // The text may fill the whole array with no closing zero, so the count also stops at the
    // array's size.
    int units = 0;
    while (units < kNoteItemTextUnits && r.text[units] != 0) ++units;
    return QString::fromUtf16(r.text, units);
}

QFont recordFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    // Qt accepts only pixel sizes above 0; otherwise the font keeps its default size.
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// QColor ignores the alpha of a QRgb given this way, so the colour is opaque.
QColor plainRgb(uint32_t value) { return QColor(static_cast<QRgb>(value)); }

// Later colour choices win: mKeySignColor or black for a flagged record, then the dynamic mark's
// colour or, failing that, the chord colour.
void paintGlyph(QPainter& p, const NoteItem& r, const StaffSetting* s) {
    QColor colour = colorFromColorRef(static_cast<int>(r.colour));
    if (r.flag != 0) colour = s != nullptr && s->mKeySigned ? s->mKeySignColor : QColor("black");
    if (s != nullptr) {
        if (r.value == kMarkDynamic) {
            if (s->mDynMarkSize == 0) return;
            colour = s->mDynMarkColor;
        } else if (r.lineTag == kGroupChord) {
            colour = plainRgb(s->codeColor());
        }
    }
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(recordFont(fontFaceTable[0], notationPixelSize(r.size), r.style == 1));
    p.drawText(QPointF(r.x[0], r.y[0] + r.size / 2.0), recordText(r));
}

void paintText(QPainter& p, const NoteItem& r, const StaffSetting* s) {
    uint32_t value = r.colour;
    if (s != nullptr && r.lineTag == kGroupChord) value = s->codeColor();
    if (s != nullptr && r.lineTag == kGroupLyric) value = s->lyricColor();
    QColor colour = colorFromArgb(value);
    if (s != nullptr && r.value == kMarkFingering) {
        if (s->mFingerSize == 0) return;
        colour = s->mFingerColor;
    } else if (s != nullptr && r.value == kMarkDynamic) {
        if (s->mDynMarkSize == 0) return;
        colour = s->mDynMarkColor;
    }
    p.setPen(QPen(colour, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool bold = r.style == 1 && r.lineTag != kGroupChord && r.lineTag != kGroupLyric;
    p.setFont(recordFont(fontFaceName(r.fontId), r.size, bold));
    // With y 100 and size 20, a chord's baseline is at 120 and other text's at 110.
    const int baseline = r.lineTag == kGroupChord ? r.y[0] + r.size : r.y[0] + r.size / 2;
    p.drawText(QPoint(r.x[0], baseline), recordText(r));
}

// Fills a parallelogram whose two sides are vertical and lineWidth high. Only a slanted beam needs
// antialiasing; a level one has no stepped edges.
void paintBeam(QPainter& p, const NoteItem& r) {
    const int w = r.lineWidth;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(r.x[0], r.y[0]);
    path.lineTo(r.x[0], r.y[0] + w);
    path.lineTo(r.x[1], r.y[1] + w);
    path.lineTo(r.x[1], r.y[1]);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(plainRgb(r.colour));
    p.setRenderHint(QPainter::Antialiasing, r.y[0] != r.y[1]);
    p.drawPath(path);
}

void paintLine(QPainter& p, const NoteItem& r, const StaffSetting* s) {
    const uint32_t value = s != nullptr && r.lineTag == kGroupLyric ? s->lyricColor() : r.colour;
    p.setPen(QPen(colorFromArgb(value), 1));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawLine(r.x[0], r.y[0], r.x[1], r.y[1]);
}

void paintCurve(QPainter& p, const NoteItem& r) {
    p.setPen(QPen(colorFromArgb(r.colour), 1));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path(QPointF(r.x[0], r.y[0]));
    // The first point starts the curve, the next two are its control points and the fourth ends
    // it.
    path.cubicTo(r.x[1], r.y[1], r.x[2], r.y[2], r.x[3], r.y[3]);
    p.drawPath(path);
}

void paintEllipse(QPainter& p, const NoteItem& r, const StaffSetting* s) {
    QColor colour = colorFromArgb(r.colour);
    // The value 255 works as a marker here: the ellipse takes the key sign colour or black
    // instead.
    if (r.colour == kKeySignEllipse) colour = s != nullptr && s->mKeySigned ? s->mKeySignColor : QColor("black");
    // Halving in integers and doubling again makes the size even: a width of 11 becomes 10.
    const int halfWidth = (r.x[1] - r.x[0]) / 2;
    const int halfHeight = (r.y[1] - r.y[0]) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawEllipse(QRect(r.x[0], r.y[0], 2 * halfWidth, 2 * halfHeight));
}

void paintPolygon(QPainter& p, const NoteItem& r) {
    QPolygon polygon;
    polygon << QPoint(r.x[0], r.y[0]);
    // The outline ends before the first later point at (0, 0); the first point is taken even when
    // it is zero.
    for (int k = 1; k < kNoteItemPoints && !(r.x[k] == 0 && r.y[k] == 0); ++k) polygon << QPoint(r.x[k], r.y[k]);
    const QColor colour = colorFromArgb(r.colour);
    p.setPen(QPen(colour, 1));
    if (r.fill == 1) p.setBrush(colour);
    else p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawPolygon(polygon, Qt::OddEvenFill);
}

}  // namespace

// Scales by 1000/2821 and drops the fraction, so 40 gives 14; the wider type keeps the product
// from overflowing.
int notationPixelSize(int size) { return static_cast<int>(static_cast<long long>(size) * 1000 / 2821); }

void paintDrawRecord(QPainter* painter, const NoteItem* record, const StaffSetting* settings) {
    if (painter == nullptr || record == nullptr) return;
    QPainter& p = *painter;
    const NoteItem& r = *record;
    switch (r.kind) {
        case kNoteItemGlyph: paintGlyph(p, r, settings); break;
        case kNoteItemText: paintText(p, r, settings); break;
        case kNoteItemBeam: paintBeam(p, r); break;
        case kNoteItemLine: paintLine(p, r, settings); break;
        case kNoteItemCurve: paintCurve(p, r); break;
        case kNoteItemEllipse: paintEllipse(p, r, settings); break;
        case kNoteItemPolygon: paintPolygon(p, r); break;
        default: break;
    }
}
