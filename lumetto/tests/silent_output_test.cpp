// A machine where no audio output opens: no modal box stops the start, the song plays silently
// with the wall clock moving it, and the main page gets a notice in the interface language.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

#include "fake_notarix.h"
#include "base/msgbox_responder.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/staff_view.h"

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

class SilentOutputTest : public QObject {
    Q_OBJECT
private slots:
    void noOutputPlaysSilentlyAndSaysSo() {
        // ALSA without its configuration opens no device.
        qputenv("SONTEQ_DRIVER", "alsa");
        qputenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf");
        QStringList boxes;
        setCriticalBoxHandler([&](const QString& title, const QString& text) { boxes << title + ": " + text; });
        TestHome home;
        fakenx::reset();
        fakenx::setMeasures(4, 4);
        StaffView::resetProcessState();
        auto mgr = std::make_unique<PstMgr>();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QVERIFY(mgr->silentOutput());

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\nQtObject { property string noticeString; property int mustNotice: 0 }",
                          QUrl());
        std::unique_ptr<QObject> main(component.create());
        mgr->setLanguage(3);
        mgr->setMainObject(main.get());
        QTRY_COMPARE_WITH_TIMEOUT(main->property("mustNotice").toInt(), 1, kCeilingMs);
        QCOMPARE(main->property("noticeString").toString(),
                 QStringLiteral("Aucune sortie audio n'a pu être ouverte : la lecture se fait sans son."));

        mgr->staffSetting().mCountInEnabled = false;
        mgr->onMidiFileOpen(QStringLiteral(LUMETTO_TEST_DATA "/four.mid"));
        mgr->playPause();
        QVERIFY(mgr->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(mgr->currentTime() >= 300, kCeilingMs);
        mgr->playPause();
        mgr.reset();
        setCriticalBoxHandler(nullptr);
        QCOMPARE(main->property("mustNotice").toInt(), 1);
    }
};

QTEST_MAIN(SilentOutputTest)
#include "silent_output_test.moc"
