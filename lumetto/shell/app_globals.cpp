#include "shell/app_globals.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

QString appFolderPath;
QSize primaryScreenSize;
QObject* eventReceiver = nullptr;

QString resolveAppFolder() {
    QString folder = qEnvironmentVariable("LUMETTO_HOME");
    if (folder.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        folder = (xdg.isEmpty() ? QDir::homePath() + "/.local/share" : xdg) + "/lumetto";
    }
    folder = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    QDir().mkpath(folder);
    return folder;
}

void copyImageBits(QImage* dst, QImage* src, int width, int height) {
    if (dst == nullptr || src == nullptr || dst->isNull() || src->isNull()) return;
    if (width < 0) width = src->width();
    if (height < 0) height = src->height();
    if (width == 0 || height == 0) return;
    const int lines = std::min({height, dst->height(), src->height()});
    const int bytes = std::min(dst->bytesPerLine(), src->bytesPerLine());
    for (int y = 0; y < lines; ++y) std::memcpy(dst->scanLine(y), src->constScanLine(y), static_cast<size_t>(bytes));
}

QColor colorFromColorRef(int value) {
    if (value >= 0 && value <= 0xFFFFFF) return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
    return QColor::fromRgba(static_cast<QRgb>(value));
}

QColor colorFromArgb(unsigned value) {
    if (value > 0xFFFFFF) return QColor::fromRgba(value);
    return QColor::fromRgb(value);
}

QString safeFileName(QString name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        out.append(QStringLiteral("\\/:*?\"<>|").contains(c) ? QChar('_') : c);
    }
    return out;
}
