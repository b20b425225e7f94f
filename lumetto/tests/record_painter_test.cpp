// The record painter and the text measurer on a white offscreen image.
#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/font_faces.h"
#include "views/record_painter.h"
#include "views/staff_setting.h"
#include "views/text_measurer.h"

namespace {

// Side of the square test image in pixels. A record has to keep its points between 0 and 199 for
// its paint to be counted.
constexpr int kSide = 200;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// Paints one record on a fresh white image, so whatever is not white afterwards came from that
// record. The settings may be null, for cases that need no staff setting.
QImage paint(const NoteItem& record, const StaffSetting* settings) {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintDrawRecord(&painter, &record, settings);
    return image;
}

int count(const QImage& image, const QColor& colour) { return countPixels(image, image.rect(), colour); }

// Holds only if all 200 * 200 = 40000 pixels are still white. Paint in white passes too, as it
// can't be told from no paint.
bool allWhite(const QImage& image) { return count(image, kWhite) == kSide * kSide; }

// The copy stops at the terminator or one unit short of kNoteItemTextUnits, so a long text is cut
// and the last unit is never written.
NoteItem textRecord(const char16_t* text, int groupTag, uint32_t colour) {
    NoteItem r = fakenx::record(kNoteItemText, 20, 60);
    r.size = 60;
    r.fontId = 3;
    r.lineTag = groupTag;
    r.colour = colour;
    for (int i = 0; text[i] != 0 && i < kNoteItemTextUnits - 1; ++i) r.text[i] = text[i];
    return r;
}

NoteItem glyphRecord(uint32_t colour, int groupTag) {
    NoteItem r = fakenx::record(kNoteItemGlyph, 60, 60);
    r.size = 300;
    r.text[0] = 0x113;
    r.lineTag = groupTag;
    r.colour = colour;
    return r;
}

}  // namespace

class RecordPainterTest : public QObject {
    Q_OBJECT
private slots:
    // The fake is reset before the manager starts. No case calls the manager itself; it only has
    // to live while they run.
    void initTestCase() {
        fakenx::reset();
        mgr_ = std::make_unique<PstMgr>();
    }
    void cleanupTestCase() { mgr_.reset(); }

    void theProgramFontsAreRegistered() {
        const QStringList families = QFontDatabase().families();
        QVERIFY(families.contains(fontFaceTable[0]));
        QCOMPARE(fontFaceTable[0], QString("GLYVANT VirellanPiano"));
        // "Gulim" is checked only as a table entry; the family that must be registered is
        // NanumGothic.
        QVERIFY(families.contains("NanumGothic"));
        QCOMPARE(fontFaceTable[4], QString("Gulim"));
    }

    // The same value is read in two byte orders: the low byte 0xFF is red for a glyph and blue for
    // a text. How many pixels match depends on the font's rasterising, so only a lower bound is
    // asked.
    void colourWithoutAlphaIsRedAsGlyphAndBlueAsText() {
        const QImage glyph = paint(glyphRecord(0x0000FF, 1), nullptr);
        QVERIFY(count(glyph, kRed) > 20);
        QCOMPARE(count(glyph, kBlue), 0);
        const QImage text = paint(textRecord(u"WM", 1, 0x0000FF), nullptr);
        QVERIFY(count(text, kBlue) > 20);
        QCOMPARE(count(text, kRed), 0);
    }

    void lyricSizeZeroPaintsLyricsWhite() {
        StaffSetting s;
        // The record's own colour is 0, so green pixels can only come from the setting.
        s.mLyricColor = 0xFF00FF00;
        s.mLyricSize = 0;
        QVERIFY(allWhite(paint(textRecord(u"la", 2, 0), &s)));
        s.mLyricSize = 3;
        QVERIFY(count(paint(textRecord(u"la", 2, 0), &s), QColor(0, 255, 0)) > 20);
    }

    void hiddenAndUnpaintedRecordsLeaveTheImage() {
        StaffSetting s;
        s.mFingerSize = 0;
        s.mDynMarkSize = 0;
        NoteItem fingering = textRecord(u"3", 1, 0);
        fingering.value = 2;
        QVERIFY(allWhite(paint(fingering, &s)));
        NoteItem dynamic = glyphRecord(0, 1);
        dynamic.value = 3;
        QVERIFY(allWhite(paint(dynamic, &s)));
        for (int kind : {kNoteItemIcon, kNoteItemRoundRect, kNoteItemRegion}) {
            // The second point lies well inside the image, so a shape drawn between the two would
            // show.
            NoteItem r = fakenx::record(kind, 10, 10);
            r.x[1] = 150;
            r.y[1] = 150;
            QVERIFY2(allWhite(paint(r, &s)), qPrintable(QString::number(kind)));
        }
    }

    void keySignatureGlyphsTakeTheColourOnlyWhenSwitchedOn() {
        // Green reads the same in either byte order, so black here means that the record's colour
        // was passed over.
        NoteItem r = glyphRecord(0x00FF00, 1);
        r.flag = 1;
        StaffSetting s;
        QVERIFY(count(paint(r, &s), kBlack) > 20);
        QCOMPARE(count(paint(r, &s), QColor(0, 255, 0)), 0);
        s.setKeySigned(true);
        s.setKeySignColor(kBlue);
        QVERIFY(count(paint(r, &s), kBlue) > 20);
    }

    void ellipseOfColour255IsBlackUnlessKeySigned() {
        NoteItem r = fakenx::record(kNoteItemEllipse, 50, 50);
        // The second point is a corner, not a size: the ellipse ends at x = 91, which leaves (95,
        // 65) white. Read as a width, 91 would reach x = 141 and cover that pixel.
        r.x[1] = 91;
        r.y[1] = 81;
        r.colour = 255;
        StaffSetting s;
        const QImage plain = paint(r, &s);
        QCOMPARE(plain.pixelColor(70, 65), kBlack);
        QCOMPARE(plain.pixelColor(95, 65), kWhite);
        s.setKeySigned(true);
        QCOMPARE(paint(r, &s).pixelColor(70, 65), kRed);
    }

    void fourPointPolygonIsFilledAndSevenPointOutlined() {
        NoteItem quad = fakenx::record(kNoteItemPolygon, 40, 40);
        const int qx[] = {40, 160, 160, 40};
        const int qy[] = {40, 40, 160, 160};
        for (int k = 0; k < 4; ++k) quad.x[k] = qx[k], quad.y[k] = qy[k];
        quad.fill = 1;
        quad.colour = 0xFF0000FF;
        QCOMPARE(paint(quad, nullptr).pixelColor(100, 100), kBlue);

        // The seven points ring the centre without an edge near it, so (100, 100) would turn blue
        // if the shape were filled.
        NoteItem outline = fakenx::record(kNoteItemPolygon, 100, 20);
        const int ox[] = {100, 170, 180, 140, 60, 20, 30};
        const int oy[] = {20, 50, 120, 180, 180, 120, 50};
        for (int k = 0; k < 7; ++k) outline.x[k] = ox[k], outline.y[k] = oy[k];
        outline.colour = 0xFF0000FF;
        const QImage image = paint(outline, nullptr);
        QCOMPARE(image.pixelColor(100, 100), kWhite);
        QVERIFY(countPixels(image, image.rect(), kBlue, 120) > 100);
    }

    void measuringTheNotationFontUsesItsPixelSize() {
        const char16_t glyph[] = {0x113, 0};
        // Starting at -1 shows that the call writes both results, since 0 is a valid answer.
        int width = -1;
        int height = -1;
        QCOMPARE(TextMeasurer::measureText(glyph, 60, 0, 0, &width, &height), 1);
        QFont font(fontFaceTable[0]);
        // Size 60 has to match a font of 21 pixels, 0.35 pixel per unit. The casts drop the
        // fraction, so 12.9 would count as 12.
        font.setPixelSize(21);
        QPainterPath path;
        path.addText(0, 0, font, QString(QChar(0x113)));
        QCOMPARE(width, static_cast<int>(path.boundingRect().width()));
        QCOMPARE(height, static_cast<int>(path.boundingRect().height()));
        QVERIFY(height > 0);
    }

    void measuringTextReportsTheSizeAsHeight() {
        int width = -1;
        int height = -1;
        QCOMPARE(TextMeasurer::measureText(u"Gm7", 60, 3, 1, &width, &height), 1);
        QCOMPARE(height, 60);
        QVERIFY(width > 0);
        // Empty text still succeeds with width 0. Its height stays the size asked for with font 3,
        // but is 0 with font 0, which is measured by the glyph's outline.
        QCOMPARE(TextMeasurer::measureText(u"", 60, 3, 0, &width, &height), 1);
        QCOMPARE(width, 0);
        QCOMPARE(height, 60);
        QCOMPARE(TextMeasurer::measureText(u"", 60, 0, 0, &width, &height), 1);
        QCOMPARE(width, 0);
        QCOMPARE(height, 0);
    }

    void fontIndexesOutsideTheTableAreClamped() {
        QCOMPARE(fontFaceName(-3), fontFaceTable[0]);
        QCOMPARE(fontFaceName(42), fontFaceTable[9]);
        int width = 0;
        int height = 0;
        // Index 77 gives the full size as height, so it is measured as text and not as the
        // notation font at index 0.
        QCOMPARE(TextMeasurer::measureText(u"x", 30, 77, 0, &width, &height), 1);
        QCOMPARE(height, 30);
    }

private:
    // Declared before the manager, so the folder is there before the manager starts and outlives
    // it.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
};

// Fonts and text painting need a GUI application, so the guiless main would not do here.
QTEST_MAIN(RecordPainterTest)
#include "record_painter_test.moc"
