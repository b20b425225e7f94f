/*
 * Measures a text by building its outline as a painter path, and registers the notation font file
 * with Qt. Registration has to come first, or Qt measures notation in a substitute face.
 */
#include "tools/nxrender/qt_measurer.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>
#include <QString>

#include <algorithm>

#include "views/font_faces.h"
#include "views/record_painter.h"

namespace nxrender {

int MeasureWithQt(const char16_t* text, int size, int fontId, int style, int* width, int* height) {
    int units = 0;
    while (text != nullptr && text[units] != 0) ++units;
    const bool notation = fontId == 0;
    QFont font(fontFaceName(fontId));
    // Qt does not accept a pixel size of 0 or less, hence the floor of 1.
    font.setPixelSize(std::max(1, notation ? notationPixelSize(size) : size));
    font.setWeight(style == 1 ? 75 : 50);
    QPainterPath path;
    // A null or empty text leaves the path empty, so its width is 0.
    if (units > 0) path.addText(0, 0, font, QString::fromUtf16(text, units));
    const QRectF box = path.boundingRect();
    // The cast drops the fraction: 12.9 becomes 12.
    if (width != nullptr) *width = static_cast<int>(box.width());
    if (height != nullptr) *height = notation ? static_cast<int>(box.height()) : size;
    return 1;
}

bool RegisterNotationFont(const std::string& path, std::string* error) {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        *error = "cannot register the notation font " + path;
        return false;
    }
    return true;
}

}  // namespace nxrender
