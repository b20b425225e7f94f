/*
 * Paints one drawing record at a time: PaintNoteItem chooses a function by the record's kind, and
 * each of these sets its own pen and antialiasing before it draws. The painter's state is not
 * restored, so settings carry over to the next record. Colours go through one of three
 * conversions, depending on the kind. The family table is shared state whose entry 0 is empty
 * until SetNotationFamily fills it, which must happen before glyphs are painted.
 */
#include "tools/nxrender/record_painter.h"

#include <QFont>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>

namespace nxrender {
namespace {

constexpr int kFaceCount = 10;
constexpr int kGroupTagChord = 0;
constexpr int kGroupTagLyric = 2;
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;
constexpr uint32_t kBlackEllipse = 255;

// Debian faces standing in for the engine's text faces, by font id.
std::array<QString, kFaceCount>& Faces() {
    // Built on the first call and handed out by reference, so SetNotationFamily changes the same
    // table that FontFamily reads.
    static std::array<QString, kFaceCount> faces = {
        QString(),                        // 0 notation, set when the font file is registered
        QStringLiteral("NanumMyeongjo"),  // 1 Batang
        QStringLiteral("NanumGothic"),    // 2 MS Gothic
        QStringLiteral("Liberation Sans"),  // 3 chord symbols
        QStringLiteral("NanumGothic"),    // 4 lyrics and unknown faces
        QStringLiteral("NanumGothic"),    // 5
        QStringLiteral("NanumGothic"),    // 6 NanumGothic
        QStringLiteral("NanumGothic"),    // 7 MS Gothic bold italic
        QStringLiteral("Liberation Serif"),  // 8 Times New Roman
        QStringLiteral("NanumGothic"),    // 9
    };
    return faces;
}

// Stops at a zero or at the end of the array, so a text that fills every unit needs no terminator.
QString RecordText(const NoteItem& item) {
    int units = 0;
    while (units < kNoteItemTextUnits && item.text[units] != 0) ++units;
    return QString::fromUtf16(item.text, units);
}

QFont MakeFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(bold ? kBoldWeight : kNormalWeight);
    return font;
}

void SolidPen(QPainter& painter, const QColor& colour) { painter.setPen(QPen(colour, 1)); }

void PaintGlyph(QPainter& painter, const NoteItem& item) {
    QColor colour = ColourFromColourRef(item.colour);
    // A non-zero flag overrides the record's colour with black.
    if (item.flag != 0) colour = Qt::black;
    SolidPen(painter, colour);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(MakeFont(FontFamily(0), NotationPixelSize(item.size), item.style == 1));
    // The baseline lies half the size below y, fraction kept: y 100 and size 41 give 120.5.
    painter.drawText(QPointF(item.x[0], item.y[0] + item.size / 2.0), RecordText(item));
}

void PaintText(QPainter& painter, const NoteItem& item) {
    SolidPen(painter, ColourFromArgb(item.colour));
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Chord symbols and lyrics stay at normal weight even when style asks for bold.
    const bool bold = item.style == 1 && item.lineTag != kGroupTagChord && item.lineTag != kGroupTagLyric;
    painter.setFont(MakeFont(FontFamily(item.fontId), item.size, bold));
    // With y 100 and size 20, a chord symbol's baseline is 120 and any other text's is 110. A
    // record whose lineTag is left at 0 counts as a chord symbol.
    const int baseline = item.lineTag == kGroupTagChord ? item.y[0] + item.size : item.y[0] + item.size / 2;
    painter.drawText(QPoint(item.x[0], baseline), RecordText(item));
}

// Draws a parallelogram with upright ends, lineWidth being its vertical thickness. From (0,10) to
// (100,20) with width 6, the lower edge runs from (0,16) to (100,26).
void PaintBeam(QPainter& painter, const NoteItem& item) {
    const int w = item.lineWidth;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(item.x[0], item.y[0]);
    path.lineTo(item.x[0], item.y[0] + w);
    path.lineTo(item.x[1], item.y[1] + w);
    path.lineTo(item.x[1], item.y[1]);
    path.closeSubpath();
    // Only a sloped beam is smoothed; a level one keeps hard edges.
    painter.setRenderHint(QPainter::Antialiasing, item.y[0] != item.y[1]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColourFromPlainRgb(item.colour));
    painter.drawPath(path);
}

void PaintLine(QPainter& painter, const NoteItem& item) {
    SolidPen(painter, ColourFromArgb(item.colour));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawLine(item.x[0], item.y[0], item.x[1], item.y[1]);
}

void PaintCurve(QPainter& painter, const NoteItem& item) {
    SolidPen(painter, ColourFromArgb(item.colour));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path(QPointF(item.x[0], item.y[0]));
    // Points 0 and 3 are the ends of the curve, 1 and 2 its control points.
    path.cubicTo(item.x[1], item.y[1], item.x[2], item.y[2], item.x[3], item.y[3]);
    painter.drawPath(path);
}

void PaintEllipse(QPainter& painter, const NoteItem& item) {
    // Without this case, 255 would be read as 0x0000FF and painted blue.
    const QColor colour = item.colour == kBlackEllipse ? QColor(Qt::black) : ColourFromArgb(item.colour);
    // Halving and doubling makes the sides even: x from 10 to 25 gives a half of 7 and a width of
    // 14.
    const int halfWidth = (item.x[1] - item.x[0]) / 2;
    const int halfHeight = (item.y[1] - item.y[0]) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawEllipse(QRect(item.x[0], item.y[0], 2 * halfWidth, 2 * halfHeight));
}

void PaintPolygon(QPainter& painter, const NoteItem& item) {
    QPolygon polygon;
    polygon << QPoint(item.x[0], item.y[0]);
    // The first (0,0) after point 0 ends the list, so only point 0 can lie at the origin.
    for (int k = 1; k < kNoteItemPoints && !(item.x[k] == 0 && item.y[k] == 0); ++k)
        polygon << QPoint(item.x[k], item.y[k]);
    const QColor colour = ColourFromArgb(item.colour);
    SolidPen(painter, colour);
    // The brush is set in both cases, or an outline would be filled with the brush of an earlier
    // record.
    if (item.fill == 1) painter.setBrush(colour);
    else painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

}  // namespace

QColor ColourFromColourRef(uint32_t value) {
    // Up to 0xFFFFFF, red is in the low byte: 0x0000FF is red here but blue in ColourFromArgb.
    // Larger values are read as ARGB.
    if (value <= 0xFFFFFF) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return QColor::fromRgba(value);
}

QColor ColourFromArgb(uint32_t value) {
    // A value with an empty top byte is taken as opaque; fromRgba would read it as alpha 0 and
    // paint nothing visible.
    if (value > 0xFFFFFF) return QColor::fromRgba(value);
    return QColor::fromRgb(value);
}

// This QColor constructor ignores the top byte, so the result is opaque.
QColor ColourFromPlainRgb(uint32_t value) { return QColor(static_cast<QRgb>(value)); }

// Widened before multiplying, since a size above 2147483 times 1000 overflows an int. Size 100
// gives 35.
int NotationPixelSize(int size) { return static_cast<int>(static_cast<long long>(size) * 1000 / 2821); }

// A negative id falls to the notation face, one above 9 to the last entry.
QString FontFamily(int fontId) { return Faces()[std::clamp(fontId, 0, kFaceCount - 1)]; }

void SetNotationFamily(const QString& family) { Faces()[0] = family; }

void PaintNoteItem(QPainter& painter, const NoteItem& item) {
    switch (item.kind) {
        case kNoteItemGlyph: PaintGlyph(painter, item); break;
        case kNoteItemText: PaintText(painter, item); break;
        case kNoteItemBeam: PaintBeam(painter, item); break;
        case kNoteItemLine: PaintLine(painter, item); break;
        case kNoteItemCurve: PaintCurve(painter, item); break;
        case kNoteItemEllipse: PaintEllipse(painter, item); break;
        case kNoteItemPolygon: PaintPolygon(painter, item); break;
        default: break;
    }
}

}  // namespace nxrender
