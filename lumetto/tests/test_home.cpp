/*
 * Points the program at a temporary data folder through both LUMETTO_HOME and appFolderPath, keeps
 * known library leaks out of the leak report, and counts matching pixels for drawing tests. A
 * TestHome has to exist before the code that looks up the folder runs.
 */
#include "test_home.h"

#include <cstdlib>

#include "base/app_globals.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt keeps its platform, font and QML singletons until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\nleak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libQt5Qml.so\n"
           "leak:libQt5Quick.so\nleak:libfontconfig.so\n";
}
#endif

TestHome::TestHome() {
    qputenv("LUMETTO_HOME", dir_.path().toUtf8());
    appFolderPath = dir_.path();
}

int countPixels(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    // Clipping keeps pixelColor inside the image; an area wholly outside leaves an empty rectangle
    // and a count of 0.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}
