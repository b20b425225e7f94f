// The colour picker's model: clamped components, the signals each write emits, and the name.
#include <QtTest>

#include "views/color_components.h"

namespace {

// Records the component signals in the order they arrive.
void watch(ColorComponents* c, QStringList* log) {
    const std::pair<void (ColorComponents::*)(), const char*> signalNames[] = {
        {&ColorComponents::alphaChanged, "alpha"}, {&ColorComponents::redChanged, "red"},
        {&ColorComponents::blueChanged, "blue"},   {&ColorComponents::greenChanged, "green"},
        {&ColorComponents::hueChanged, "hue"},     {&ColorComponents::saturationChanged, "saturation"},
        {&ColorComponents::valueChanged, "value"}, {&ColorComponents::colorChanged, "color"}};
    for (const auto& [signal, name] : signalNames) {
        const QString text = QString::fromLatin1(name);
        // The log is held by raw pointer, so it has to outlive every signal the component object
        // sends.
        QObject::connect(c, signal, c, [log, text] { log->append(text); });
    }
}

}  // namespace

// Qt Test runs each private slot as a test; each builds its own ColorComponents, so no state
// passes between them.
class ColorComponentsTest : public QObject {
    Q_OBJECT
private slots:
    void writesEmitTheirSignalsInOrder() {
        // What follows a red, green or blue write: the three HSV components are derived anew, and
        // color comes last.
        const QStringList rgb = {"hue", "saturation", "value", "color"};
        const QStringList hsv = {"red", "blue", "green", "color"};
        const struct {
            const char* property;
            double value;
            QStringList signalOrder;
        } cases[] = {
            {"red", 1.5, QStringList{"red"} + rgb},
            {"green", -1, QStringList{"green"} + rgb},
            {"blue", 0.2, QStringList{"blue"} + rgb},
            {"alpha", 0.2, {"alpha", "color"}},
            {"hue", 0.5, QStringList{"hue"} + hsv},
            {"saturation", 0.2, QStringList{"saturation"} + hsv},
            {"value", 0.4, QStringList{"value"} + hsv},
        };
        // Values the colour stores exactly, so that writing one again is no change.
        for (const auto& c : cases) {
            ColorComponents colour;
            // Gives red 0.2, green 0.4, blue 0.6 and alpha 1, so every case below is a real
            // change.
            colour.setColor(QColor("#336699"));
            QStringList log;
            watch(&colour, &log);
            // Writes by name through the meta-object; a name that is no declared property would
            // emit none of these signals and fail the next check.
            colour.setProperty(c.property, c.value);
            QCOMPARE(log, c.signalOrder);
            // Out-of-range input is clamped: red 1.5 reads back as 1.0 and green -1 as 0.0.
            QCOMPARE(colour.property(c.property).toDouble(), qBound(0.0, c.value, 1.0));
            log.clear();
            // Red 1.5 must be compared after clamping: 1.0 is already stored, so nothing may be
            // emitted.
            colour.setProperty(c.property, c.value);  // the same again
            QCOMPARE(log, QStringList());
        }
    }

    void hueOfAGreyReadsZeroAndStaysPut() {
        ColorComponents colour;
        colour.setColor(QColor(128, 128, 128));
        QStringList log;
        watch(&colour, &log);
        QCOMPARE(colour.hue(), 0.0);
        // -0.2 clamps to 0, which is what the grey's hue already reads, so neither signal nor
        // colour change follows.
        colour.setHue(-0.2);
        QCOMPARE(log, QStringList());
        QCOMPARE(colour.color(), QColor(128, 128, 128));
    }

    void writingTheColour() {
        ColorComponents colour;
        QStringList log;
        watch(&colour, &log);
        colour.setColor(QColor());
        QVERIFY(!colour.color().isValid());
        colour.setColor(QColor("#102030"));
        // The log was not cleared after the invalid colour, so this also proves that write was
        // silent. Here color comes first, unlike after a component write.
        QCOMPARE(log, QStringList({"color", "hue", "saturation", "value", "red", "green", "blue", "alpha"}));
        log.clear();
        colour.setColor(QColor("#102030"));
        // An unreadable name makes an invalid QColor, which must not replace the valid colour
        // held.
        colour.setColor(QColor("not a colour"));
        QCOMPARE(log, QStringList());
        QCOMPARE(colour.color(), QColor("#102030"));
    }

    void fullNameCarriesAlphaOnlyWhenNotOpaque() {
        ColorComponents colour;
        colour.setColor(QColor("#336699"));
        QCOMPARE(colour.fullName(), QString("#336699"));
        colour.setAlpha(0.5);
        // Alpha leads as two hex digits: 0.5 of 255 rounds to 128, hex 80; 0.02 gives 5, padded to
        // 05.
        QCOMPARE(colour.fullName(), QString("#80336699"));
        colour.setAlpha(0.02);
        QCOMPARE(colour.fullName(), QString("#05336699"));
    }

    void helpers() {
        ColorComponents colour;
        QCOMPARE(colour.hsva(0.5, 1, 1).alphaF(), 1.0);
        // QColor keeps 16-bit channels, so 0.25 comes back as 16384/65535, slightly off; hence the
        // tolerance.
        QVERIFY(qAbs(colour.hsva(0.5, 1, 1, 0.25).alphaF() - 0.25) < 1e-4);
        QVERIFY(colour.isValidColor("steelblue"));
        QVERIFY(!colour.isValidColor("#12345"));
        QVERIFY(!colour.color().isValid());  // the helpers leave the colour alone
    }
};

QTEST_MAIN(ColorComponentsTest)
#include "color_components_test.moc"
