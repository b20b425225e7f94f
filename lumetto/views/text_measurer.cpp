/*
 * Measures texts for the engine by their outlines in Qt painter paths. The first use of either
 * method sets up the fonts and the engine callback, once for the process.
 */
#include "views/text_measurer.h"

#include <QFont>
#include <QPainterPath>
#include <QString>

#include "views/font_faces.h"
#include "views/record_painter.h"

TextMeasurer* TextMeasurer::instance() {
    static TextMeasurer* measurer = [] {
        auto* created = new TextMeasurer;
        registerScoreFonts();
        loadFontFaceTable();
        // Installed last, so that the fonts and the face table are ready before the engine can
        // call back.
        created->previous_ = NX_SetCallback(&TextMeasurer::measureText);
        return created;
    }();
    return measurer;
}

int TextMeasurer::measureText(const char16_t* text, int size, int fontIndex, int style, int* outWidth,
                              int* outHeight) {
    instance();
    const bool notation = fontIndex == 0;
    int units = 0;
    while (text != nullptr && text[units] != 0) ++units;
    QFont font(fontFaceName(fontIndex));
    const int pixelSize = notation ? notationPixelSize(size) : size;
    // QFont accepts only pixel sizes above 0; otherwise the font keeps its default size.
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    font.setWeight(style == 1 ? QFont::Bold : QFont::Normal);
    QPainterPath path;
    if (units > 0) path.addText(0, 0, font, QString::fromUtf16(text, units));
    const QRectF box = path.boundingRect();
    if (outWidth != nullptr) *outWidth = static_cast<int>(box.width());
    if (outHeight != nullptr) *outHeight = notation ? static_cast<int>(box.height()) : size;
    return 1;
}
