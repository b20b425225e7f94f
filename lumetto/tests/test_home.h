// A throw-away data folder for a test program, with the fonts installed as the program does.
#ifndef LUMETTO_TESTS_TEST_HOME_H
#define LUMETTO_TESTS_TEST_HOME_H

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

class TestHome {
public:
    // Sets LUMETTO_HOME and the application folder to a fresh folder.
    TestHome();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Pixels of `image` inside `area` whose colour is `colour` within `tolerance` per channel.
int countPixels(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 0);

#endif
