// The on-screen keyboard: geometry, drawing, mouse and touch play, MIDI input and the melody
// highlight.
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_setting.h"
#include "audio/piano_setting.h"
#include "audio/sq_msg_event.h"
#include "fake_notarix.h"
#include "base/app_globals.h"
#include "shell/pstmgr.h"
#include "shell/engine_work_thread.h"
#include "sound_log.h"
#include "test_home.h"
#include "views/piano.h"

namespace {

// Exact colours for the two hands, set in init(), so that a highlighted key can be compared
// without a tolerance.
const QColor kHand0(216, 145, 145);
const QColor kHand1(164, 238, 164);
// The black keys end at about 97 of 154 pixels, so a point at this height always meets a white
// key.
constexpr int kBodyY = 120;  // below the black keys, above the front lip

// A short message as the sound log lists it. The fourth value is the port, the same for all
// messages expected in these tests.
QVector<int> msg(int status, int d1, int d2) { return {status, d1, d2, 128}; }

// Keys are shaded, so white is tested as a range. Both hand colours fail it, with red at 216 and
// 164.
bool isRestWhite(const QColor& c) { return c.red() > 232 && c.green() > 232; }
// A pressed white key is tinted blue: plain white fails because its blue is not above its red.
bool isPressedWhite(const QColor& c) { return c.blue() > 220 && c.blue() - c.red() > 20; }

// Counts the engine messages it receives.
class EngineMessages : public QObject {
public:
    int received = 0;

protected:
    // Qt calls this for user-defined event types. Type numbers may coincide, so the class decides:
    // the comparison adds 1 for an engine message and 0 for anything else.
    void customEvent(QEvent* event) override { received += dynamic_cast<SQ_MsgEvent*>(event) != nullptr; }
};

// The engine's calls that start with the name, in their order.
std::vector<std::string> callsNamed(const std::string& name) {
    std::vector<std::string> calls;
    // rfind() with position 0 looks only at the start of the text, so a name in the middle of a
    // call does not count.
    for (const std::string& call : fakenx::state().calls)
        if (call.rfind(name, 0) == 0) calls.push_back(call);
    return calls;
}

}  // namespace

// Builds a new Piano for every test, while the manager and the two settings objects last for the
// whole run. Mouse and touch events are sent to the item directly; MIDI input goes through the
// static entry point, which posts to the keyboard, so a test has to deliver the posted events
// before it looks at keys or engine calls. Key numbers are MIDI notes minus 12: note 60 (C4) is
// key 48, and the keys run from 9 (A0) to 96 (C8).
class PianoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Set before a keyboard is built, since the size of its image follows from the screen's.
        primaryScreenSize = QSize(1920, 1080);
        mgr_ = std::make_unique<PstMgr>();
        SQT_UseNullBackend();
    }
    void cleanupTestCase() {
        // The keyboard goes before the manager it worked with.
        piano_.reset();
        mgr_.reset();
    }

    void init() {
        fakenx::reset();
        SQT_ClearLog();
        PianoSetting::instance()->setNoteNameVisible(false);
        // The keyboard's colours and melody flag outlive a keyboard, as the settings file keeps them.
        PianoSetting::instance()->setHandColor(0, kHand0.rgb());
        PianoSetting::instance()->setHandColor(1, kHand1.rgb());
        PianoSetting::instance()->setHighlightMelody(true);
        // The first argument picks the hand, with false for the right one. Both are unmuted here,
        // because the mute test leaves the right hand muted.
        AudioSetting::instance()->setHandMuted(false, false);
        AudioSetting::instance()->setHandMuted(true, false);
        // Built only after the settings are in place, so it starts from known colours and flags.
        piano_ = std::make_unique<Piano>();
        // Narrower than the 2189 pixels of the image, so by default the keyboard can scroll, by up
        // to 989 pixels.
        piano_->setSize(QSizeF(1200, 154));
        piano_->setPianoX(0);
    }
    // Destroying the item also drops the events still posted to it, so no key press reaches the
    // next test.
    void cleanup() { piano_.reset(); }

    void geometryFollowsTheScreenHeight() {
        QCOMPARE(piano_->keyboardImageSize(), QSize(2189, 154));
        QCOMPARE(Piano::instance(), piano_.get());
        const QRectF aSharp0 = piano_->key(10)->rect();
        QVERIFY(qAbs(aSharp0.left() - 32.5) < 0.1);
        QVERIFY(qAbs(aSharp0.right() - 61.6) < 0.1);
        QCOMPARE(aSharp0.top(), 0.0);
        QVERIFY(qAbs(aSharp0.bottom() - 97.4) < 0.1);
        const QRectF a0 = piano_->key(9)->rect();
        const QRectF b0 = piano_->key(11)->rect();
        QVERIFY(qAbs(a0.width() - 40.8) < 0.1);
        // The distance from one white key to the next; the key itself is drawn a little narrower,
        // which leaves the gap between them.
        QVERIFY(qAbs(b0.left() - a0.left() - 42.12) < 0.01);
        // Label sizes: a quarter of the key's drawn width.
        QCOMPARE(static_cast<int>(a0.width() * 0.25), 10);
        // A scroll position in per cent. C4 is the 24th white key, with its centre near 23.5 *
        // 42.1 = 989; to stand in the middle of 1200 pixels it needs an offset of about 389 out of
        // 989, which is 39 per cent.
        QCOMPARE(piano_->getPianoPosForC4(), 39);
        piano_->setWidth(2189);
        // At the image's full width nothing is left to scroll, and the middle position is given;
        // the same holds for any wider item.
        QCOMPARE(piano_->getPianoPosForC4(), 50);
        piano_->setWidth(3000);
        QCOMPARE(piano_->getPianoPosForC4(), 50);
    }

    void hitTestsAddTheScrollOffset() {
        piano_->setPianoX(100);  // offset 989: the right end shows
        QCOMPARE(piano_->scrollOffset(), 989.0f);
        const QRectF c8 = piano_->key(96)->rect();
        // keyAt() takes item coordinates and adds the offset to get image coordinates, so the test
        // subtracts it.
        QCOMPARE(piano_->keyAt(float(c8.center().x() - 989), kBodyY)->keyNo(), 96);
        piano_->setWidth(2400);  // centred: the offset is negative
        // (2189 - 2400) / 2 = -105.5. Subtracting a negative offset moves the point right, hence
        // the + 105.5 below.
        QCOMPARE(piano_->scrollOffset(), -105.5f);
        const QRectF aSharp0 = piano_->key(10)->rect();
        QCOMPARE(piano_->keyAt(float(aSharp0.center().x() + 105.5), 20)->keyNo(), 10);
        QCOMPARE(piano_->keyAt(50, kBodyY), nullptr);  // the band left of the image
    }

    void widerItemShowsTheImageCentredBetweenBands() {
        piano_->setWidth(2400);
        // A scroll position must have no effect once the image fits; it still has to be centred.
        piano_->setPianoX(80);
        const QImage shown = paint();
        const QColor band("#32140a");
        // 2400 - 2189 leaves 211 pixels, an odd number: the image starts at 105, with 105 columns
        // on the left and 106 on the right. paint() fills with white first, so this colour can
        // only come from the item.
        QCOMPARE(countPixels(shown, QRect(0, 0, 105, 154), band), 105 * 154);
        QCOMPARE(countPixels(shown, QRect(2294, 0, 106, 154), band), 106 * 154);
        QVERIFY(isRestWhite(shown.pixelColor(105 + 20, kBodyY)));
    }

    void outermostKeysUseTheirOwnShapes() {
        // A0 has no black key on its left, C8 none on its right: their top corners are key, not
        // the black background showing through a notch.
        const struct {
            // A point 3 pixels from the image's outer edge, looked at in row 20, where a
            // neighbouring black key would cut into the white one.
            int keyNo;
            int x;
        } cases[] = {{9, 3}, {96, 2186}};
        for (const auto& c : cases) {
            QImage shown = paintWhole();
            QVERIFY2(isRestWhite(shown.pixelColor(c.x, 20)), qPrintable(QString::number(c.keyNo)));
            // Each state is checked in turn (at rest, pressed, highlighted), since every one of
            // them has to keep the full corner.
            pressMidi(c.keyNo + 12);
            shown = paintWhole();
            QVERIFY2(isPressedWhite(shown.pixelColor(c.x, 20)), qPrintable(QString::number(c.keyNo)));
            releaseMidi(c.keyNo + 12);
            highlight({{0, 1000, c.keyNo + 12}}, {});
            shown = paintWhole();
            QCOMPARE(shown.pixelColor(c.x, 20), kHand0);
            // Removes the highlight, so the next key is again at rest when its turn comes.
            piano_->clearMelodyHighlight();
        }
    }

    void onlyTheCsAreLabelledWithNoteNamesOff() {
        const QColor red(Qt::red);
        const QColor grey("#808080");
        QImage shown = paintWhole();
        // The labels sit at the bottom, below the black keys' shadows and inside the rounded corners.
        const auto labelArea = [this](int keyNo) { return piano_->key(keyNo)->rect().toAlignedRect().adjusted(3, 110, -3, -4); };
        const QRect c4 = labelArea(48);
        const QRect c3 = labelArea(36);
        const QRect d4 = labelArea(50);
        // C4 alone has a red label; the other Cs are grey. The number of full-colour pixels
        // depends on the font, so a few are enough.
        QVERIFY(countPixels(shown, c4, red, 40) > 5);
        QCOMPARE(countPixels(shown, c3, red, 40), 0);
        QVERIFY(countPixels(shown, c3, grey, 10) > 5);
        QCOMPARE(countPixels(shown, d4, grey, 10), 0);
        piano_->setNoteNameVisible(true);
        // The setter also writes to the shared setting, which outlives this keyboard; init() turns
        // it off again.
        QVERIFY(PianoSetting::instance()->noteNameVisible());
        shown = paintWhole();
        QVERIFY(countPixels(shown, d4, grey, 10) > 5);
    }

    void pressedWinsOverHighlightAndHandZeroOverHandOne() {
        // Key 48 is highlighted and then pressed, key 52 is in both hands' lists and key 55 only
        // in hand 1's, which gives one key for each rule of precedence.
        highlight({{0, 1000, 60}, {0, 1000, 64}, {0, 1000, 76}}, {{0, 1000, 64}, {0, 1000, 67}});
        pressMidi(60);
        const QImage shown = paintWhole();
        QVERIFY(isPressedWhite(pixelOfKey(shown, 48)));
        QCOMPARE(pixelOfKey(shown, 52), kHand0);  // in both lists
        QCOMPARE(pixelOfKey(shown, 55), kHand1);
        // This property holds the colour of hand 1: setting it to blue recolours key 55, which
        // only hand 1 lights.
        QCOMPARE(piano_->getRightHandColor(), kHand1);
        piano_->setRightHandColor("#0000ff");
        QCOMPARE(pixelOfKey(paintWhole(), 55), QColor(Qt::blue));
        // A name that is no colour is ignored, and the blue set before remains.
        piano_->setRightHandColor("no such colour");
        QCOMPARE(piano_->getRightHandColor(), QColor(Qt::blue));
    }

    // The engine's hand 0 is the right hand, even where it sounds below the left (crossed hands).
    void handZeroIsTheRightHandWhereverItSounds() {
        // Hand 0 gets the lower note (43, key 31) and hand 1 the higher one (67, key 55), so
        // colouring by pitch would swap the two.
        highlight({{0, 1000, 43}}, {{0, 1000, 67}});
        const QImage shown = paintWhole();
        QCOMPARE(pixelOfKey(shown, 31), kHand0);
        QCOMPARE(pixelOfKey(shown, 55), kHand1);
        QCOMPARE(piano_->highlightedKeys(0), QList<int>{31});
    }

    void mutedHandKeysShowAtRestWithoutLabel() {
        AudioSetting::instance()->setHandMuted(false, true);  // the right hand: hand 0
        highlight({{0, 1000, 60}}, {{0, 1000, 43}});
        const QImage shown = paintWhole();
        QVERIFY(isRestWhite(pixelOfKey(shown, 48)));
        // C4 would have its red label when at rest, so finding none shows that a muted hand's key
        // loses the label as well as the highlight.
        QCOMPARE(countPixels(shown, piano_->key(48)->rect().toAlignedRect(), QColor(Qt::red), 40), 0);
        QCOMPARE(pixelOfKey(shown, 31), kHand1);
    }

    void midiNotesEchoLightAndReachTheEngine() {
        // The play time is handed on as the last value of each note notification, after the note
        // and 1 for on or 0 for off.
        piano_->setPlayTime(1234);
        Piano::onMidiInMessage(0x93, 60, 90);
        QCOMPARE(piano_->pressedKeys(), QList<int>());  // the input thread only posts
        // The light and the notification come only with this delivery.
        QCoreApplication::sendPostedEvents(piano_.get());
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({msg(0x93, 60, 90)}));
        QCOMPARE(piano_->pressedKeys(), QList<int>({48}));
        QCOMPARE(fakenx::last("NX_NotifyNoteEvent"), std::string("NX_NotifyNoteEvent(0, 60, 1, 1234)"));

        // The rows build on each other: the first releases note 60 pressed above, the third
        // releases 61 with a note-on of velocity 0, echoed as a real note-off (0x91 becomes 0x81).
        // Notes 20 and 109 lie just outside the keys: they are echoed and notified but light
        // nothing. Controller and pitch-bend messages are only echoed.
        const struct {
            int status, d1, d2;
            QVector<int> echo;
            QList<int> lit;
            std::string notified;
        } cases[] = {
            {0x83, 60, 0, msg(0x83, 60, 0), {}, "NX_NotifyNoteEvent(0, 60, 0, 1234)"},
            {0x91, 61, 70, msg(0x91, 61, 70), {49}, "NX_NotifyNoteEvent(0, 61, 1, 1234)"},
            {0x91, 61, 0, msg(0x81, 61, 0), {}, "NX_NotifyNoteEvent(0, 61, 0, 1234)"},
            {0x90, 20, 80, msg(0x90, 20, 80), {}, "NX_NotifyNoteEvent(0, 20, 1, 1234)"},
            {0x90, 109, 80, msg(0x90, 109, 80), {}, "NX_NotifyNoteEvent(0, 109, 1, 1234)"},
            {0xB0, 64, 127, msg(0xB0, 64, 127), {}, ""},
            {0xE0, 0, 64, msg(0xE0, 0, 64), {}, ""},
        };
        for (const auto& c : cases) {
            // Cleared for each row; otherwise the last notification would still be there for the
            // rows that expect none.
            fakenx::reset();
            SQT_ClearLog();
            Piano::onMidiInMessage(c.status, c.d1, c.d2);
            QCoreApplication::sendPostedEvents(piano_.get());
            QCOMPARE(sentShortMessages(), QList<QVector<int>>({c.echo}));
            QCOMPARE(piano_->pressedKeys(), c.lit);
            QCOMPARE(fakenx::last("NX_NotifyNoteEvent"), c.notified);
        }
    }

    void repeatedNoteOnsHoldOneKeyOnce() {
        pressMidi(60);
        pressMidi(60);
        // One release is enough after two presses: note-ons are not counted per key. The engine is
        // told of all three messages.
        releaseMidi(60);
        QCOMPARE(piano_->pressedKeys(), QList<int>());
        QCOMPARE(fakenx::count("NX_NotifyNoteEvent"), 3);
    }

    // Keys from a MIDI keyboard while a song loads reach neither the keyboard nor the engine the
    // load holds; they come after the load, in their order, none lost. An engine message of the
    // keys' type number is not held.
    void midiKeysDuringALoadComeAfterIt() {
        piano_->setPlayTime(500);
        const int keys[][2] = {{0x90, 60}, {0x90, 64}, {0x80, 60}, {0x90, 67}, {0x80, 64}};
        EngineMessages messages;
        // -1 is no possible count, so the checks fail if the function queued below never ran.
        int notifiedInLoad = -1;
        int messagesInLoad = -1;
        EngineWorkThread load;
        QVERIFY(load.run([&] {
            // Note-ons get velocity 100 and note-offs 0; both are sent from inside the work, while
            // the load is going on.
            for (const auto& key : keys) Piano::onMidiInMessage(key[0], key[1], key[0] == 0x90 ? 100 : 0);
            QCoreApplication::postEvent(&messages, new SQ_MsgEvent(1, 2, 3));
            // Handled after every event posted before it that is not held.
            std::promise<void> handled;
            // Queued for the same receiver after the message, so it runs later than that one. It
            // runs in the thread of the receiver, which must keep handling events during the load.
            QMetaObject::invokeMethod(
                &messages,
                [&] {
                    notifiedInLoad = fakenx::count("NX_NotifyNoteEvent");
                    messagesInLoad = messages.received;
                    handled.set_value();
                },
                Qt::QueuedConnection);
            // The work must not end before the counts are taken, or the keys would no longer be
            // held back when they are. The limit only keeps a failure from hanging.
            handled.get_future().wait_for(std::chrono::minutes(2));
        }));
        QCOMPARE(notifiedInLoad, 0);
        QCOMPARE(messagesInLoad, 1);
        // After the load the held keys are delivered like any others.
        QCoreApplication::sendPostedEvents(piano_.get());
        QCOMPARE(callsNamed("NX_NotifyNoteEvent"),
                 (std::vector<std::string>{"NX_NotifyNoteEvent(0, 60, 1, 500)", "NX_NotifyNoteEvent(0, 64, 1, 500)",
                                           "NX_NotifyNoteEvent(0, 60, 0, 500)", "NX_NotifyNoteEvent(0, 67, 1, 500)",
                                           "NX_NotifyNoteEvent(0, 64, 0, 500)"}));
        // keysDown() gives notes and pressedKeys() gives key numbers: the note 67 that is still
        // held is key 55.
        QCOMPARE(piano_->keysDown(), std::set<int>({67}));
        QCOMPARE(piano_->pressedKeys(), QList<int>({55}));
    }

    void midiInputWithoutKeyboardIsStillEchoed() {
        piano_.reset();
        // instance() goes back to null when the keyboard is destroyed, so the echo cannot depend
        // on there being one.
        QCOMPARE(Piano::instance(), nullptr);
        Piano::onMidiInMessage(0x92, 64, 100);
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({msg(0x92, 64, 100)}));
    }

    void twoFingersOnOneKeySoundTwiceAndReleaseOnce() {
        const QPointF c4 = itemPoint(48);
        touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, c4}});
        touch(QEvent::TouchUpdate, {{1, Qt::TouchPointStationary, c4}, {2, Qt::TouchPointPressed, c4}});
        // Keys played on the screen go out on channel 15 (0x9E on, 0x8E off) with the fixed
        // velocity 60.
        QCOMPARE(sentShortMessages(), QList<QVector<int>>({msg(0x9E, 60, 60), msg(0x9E, 60, 60)}));
        touch(QEvent::TouchUpdate, {{1, Qt::TouchPointReleased, c4}, {2, Qt::TouchPointStationary, c4}});
        // The first finger leaves while the second stays on the key, so no note-off may be sent
        // yet.
        QCOMPARE(sentShortMessages().size(), 2);
        QCOMPARE(piano_->pressedKeys(), QList<int>({48}));
        touch(QEvent::TouchEnd, {{2, Qt::TouchPointReleased, c4}});
        QCOMPARE(sentShortMessages().last(), msg(0x8E, 60, 0));
        QCOMPARE(sentShortMessages().size(), 3);
        QCOMPARE(piano_->pressedKeys(), QList<int>());
        // Unlike MIDI input, on-screen play is not reported to the recording engine.
        QCOMPARE(fakenx::count("NX_NotifyNoteEvent"), 0);
    }

    void touchBeginWithSeveralPointsPressesEach() {
        // Two fingers may land in the same event, and both points have to be read from it.
        touch(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, itemPoint(48)}, {2, Qt::TouchPointPressed, itemPoint(52)}});
        QCOMPARE(piano_->pressedKeys(), QList<int>({48, 52}));
        touch(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, itemPoint(48)}, {2, Qt::TouchPointReleased, itemPoint(52)}});
        QCOMPARE(piano_->pressedKeys(), QList<int>());
    }

    void slidingTheMouseReleasesBeforePressing() {
        mouse(QEvent::MouseButtonPress, itemPoint(48));
        mouse(QEvent::MouseButtonPress, itemPoint(55));  // no release seen: ignored
        // Three pixels on is still the same key, so nothing is sent.
        mouse(QEvent::MouseMove, itemPoint(48) + QPointF(3, 0));
        mouse(QEvent::MouseMove, itemPoint(50));
        mouse(QEvent::MouseMove, QPointF(piano_->key(50)->rect().center().x(), 160));  // off the keys
        // Moving off the keys has released key 50. The button is still held, so reaching key 52
        // presses it without a new click.
        mouse(QEvent::MouseMove, itemPoint(52));
        mouse(QEvent::MouseButtonRelease, itemPoint(52));
        // The whole sequence: each key's note-off comes before the next note-on, and neither the
        // ignored press nor the short move left a message.
        QCOMPARE(sentShortMessages(),
                 QList<QVector<int>>({msg(0x9E, 60, 60), msg(0x8E, 60, 0), msg(0x9E, 62, 60), msg(0x8E, 62, 0),
                                      msg(0x9E, 64, 60), msg(0x8E, 64, 0)}));
        QCOMPARE(fakenx::count("NX_NotifyNoteEvent"), 0);
    }

    void melodyFollowsThePlayTime() {
        // Each note is start, end and MIDI note, ordered by start, with a pause from 200 to 300.
        fakenx::state().melody[0] = {{0, 100, 60}, {100, 200, 62}, {300, 400, 64}};
        piano_->loadMelodyNotes();
        const struct {
            int time;
            QList<int> keys;
            int index;
        } steps[] = {
            {50, {50}, 0},
            {100, {50, 52}, 0},  // start = t and end = t both sound
            {150, {52}, 0},
            {250, {}, 1},
            {350, {54}, 1},
            {500, {}, 2},  // all over: the index rests on the last note
        };
        for (const auto& s : steps) {
            piano_->updateMelodyHighlight(s.time, 2);
            QCOMPARE(piano_->highlightedKeys(0), s.keys);
            QCOMPARE(piano_->searchIndex(0), s.index);
        }
        // Time 25 lies within the first note, so the search has to begin there again.
        piano_->rewindMelodySearch(25);
        QCOMPARE(piano_->searchIndex(0), 0);
        // Lights a key first, so that switching the highlight off has something to clear.
        piano_->updateMelodyHighlight(350, 0);
        piano_->setHighLightMelody(false);
        QCOMPARE(piano_->highlightedKeys(0), QList<int>());
        QVERIFY(!piano_->highLightMelody());
    }

    // A seek back (or a section's next pass) lights the notes at the new time; a seek forward too.
    void seekRestartsTheMelodySearch_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("back to the first note") << 950 << 50 << QList<int>{48};
        // At 420 both the long note 62 (400..1000) and note 65 (410..500) sound, so keys 50 and 53
        // are lit.
        QTest::newRow("back into a long note") << 950 << 420 << QList<int>{50, 53};
        QTest::newRow("forward") << 50 << 850 << QList<int>{50, 55};
    }
    void seekRestartsTheMelodySearch() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, keys);
        // A long note (400..1000) under shorter ones, ordered by start time.
        fakenx::state().melody[0] = {{0, 100, 60}, {100, 200, 62}, {300, 350, 64},
                                     {400, 1000, 62}, {410, 500, 65}, {800, 900, 67}};
        piano_->loadMelodyNotes();
        piano_->clearMelodyHighlight();
        // Moves on in steps of 50 ms, as playing would, so the search index has advanced before
        // the seek.
        for (int t = 0; t <= from; t += 50) piano_->updateMelodyHighlight(t, 0);
        piano_->seekMelodySearch(to);
        // The seek also sets the play time that note notifications carry.
        QCOMPARE(piano_->playTime(), to);
        piano_->updateMelodyHighlight(to, 0);
        QList<int> lit = piano_->highlightedKeys(0);
        // The order in which keys are lit is not what is tested, so both lists are compared
        // sorted.
        std::sort(lit.begin(), lit.end());
        QCOMPARE(lit, keys);
    }

private:
    QImage paint() {
        QImage image(int(piano_->width()), int(piano_->height()), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        piano_->paint(&painter);
        return image;
    }
    // The overlay, whole: paints at the image's width.
    QImage paintWhole() {
        // The new width stays for the rest of the test. At this width the image has no offset, so
        // key rectangles can be used directly as pixel positions.
        piano_->setWidth(2189);
        paint();
        // Returned by value, so a picture kept by a test does not change with the next painting.
        return *piano_->overlayImage();
    }
    QColor pixelOfKey(const QImage& image, int keyNo) {
        const QRectF r = piano_->key(keyNo)->rect();
        // The height tells the kinds of key apart: white ones are over 100 pixels high and read
        // below the black keys, black ones at 40, inside their 97.
        return image.pixelColor(int(r.center().x()), r.height() > 100 ? kBodyY : 40);
    }
    QPointF itemPoint(int keyNo) {
        // The reverse of the hit test: the offset is taken off an image position to get the point
        // on the item.
        return QPointF(piano_->key(keyNo)->rect().center().x() - piano_->scrollOffset(), kBodyY);
    }
    void pressMidi(int note) {
        // The input only posts the key; delivering it here lets the caller see the effect at once.
        Piano::onMidiInMessage(0x90, note, 100);
        QCoreApplication::sendPostedEvents(piano_.get());
    }
    void releaseMidi(int note) {
        Piano::onMidiInMessage(0x80, note, 0);
        QCoreApplication::sendPostedEvents(piano_.get());
    }
    void highlight(std::vector<NoteTimeInfo> hand0, std::vector<NoteTimeInfo> hand1) {
        fakenx::state().melody[0] = std::move(hand0);
        fakenx::state().melody[1] = std::move(hand1);
        piano_->loadMelodyNotes();
        // At 500 the notes given as 0..1000 are sounding, so all of them light up.
        piano_->updateMelodyHighlight(500, 0);
    }
    struct Point {
        int id;
        Qt::TouchPointState state;
        QPointF pos;
    };
    void touch(QEvent::Type type, const QList<Point>& points) {
        QList<QTouchEvent::TouchPoint> list;
        Qt::TouchPointStates states;
        for (const Point& p : points) {
            QTouchEvent::TouchPoint tp(p.id);
            tp.setState(p.state);
            tp.setPos(p.pos);
            list.append(tp);
            // The event carries the states of all its points together, as Qt's own touch events
            // do.
            states |= p.state;
        }
        QTouchEvent event(type, nullptr, Qt::NoModifier, states, list);
        QCoreApplication::sendEvent(piano_.get(), &event);
    }
    void mouse(QEvent::Type type, const QPointF& pos) {
        // A move is caused by no button, so only the held-buttons argument names the left one;
        // this is how Qt reports a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, button, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(piano_.get(), &event);
    }

    // Members are built in this order and destroyed in reverse, so the test's folder is there
    // before the manager and outlasts it.
    TestHome home_;
    std::unique_ptr<PstMgr> mgr_;
    std::unique_ptr<Piano> piano_;
};

QTEST_MAIN(PianoTest)
#include "piano_test.moc"
