// A manager with a song open on the null sound back end and the fake score engine, its transport
// items handed over as plain QML objects, for the playback and transport tests.
#ifndef LUMETTO_TESTS_TRANSPORT_RIG_H
#define LUMETTO_TESTS_TRANSPORT_RIG_H

#include <QCoreApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariant>

#include <memory>

#include "audio/piano_setting.h"
#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

class TransportRig {
public:
    // Four 4/4 measures of 2000 ms (120 beats a minute), as four.mid; count-in off.
    explicit TransportRig(int measures = 4) {
        startSoundTest();
        fakenx::reset();
        fakenx::setMeasures(measures, 4);
        StaffView::resetProcessState();
        PianoSetting::instance()->setVolume(40, true);
        mgr = std::make_unique<PstMgr>();
        mgr->staffSetting().mCountInEnabled = false;
        main = make("QtObject { property int inits: 0; property int recordStops: 0\n"
                    "function initStaffPianoBoardState() { inits++ }\nfunction recordStop() { recordStops++ } }");
        seekBar = make("QtObject { signal seeked(int v); property int value: -1; property bool enabled: false }");
        playButton = make("QtObject { property string imgPath }");
        startButton = make("QtObject { property bool bPlayState }");
        repeatButton = make("QtObject { property string imgPath }");
        sectionButton = make("QtObject { property string imgPath }");
        pinButton = make("QtObject { property string imgPath }");
        mgr->setMainObject(main.get());
        mgr->setTimeSeekBar(seekBar.get());
        mgr->setPlayButton(playButton.get());
        mgr->setStartButton(startButton.get());
        mgr->setRepeatButton(repeatButton.get());
        mgr->setSubRepeatButton(sectionButton.get());
        mgr->setMenuFixedButton(pinButton.get());
        mgr->setStaffCanvas(&staffItem);
    }
    ~TransportRig() { mgr.reset(); }

    void open(const QString& file = "four.mid") {
        mgr->onMidiFileOpen(QStringLiteral(LUMETTO_TEST_DATA "/") + file);
        deliverEngineMessages();
        clearLogs();
    }
    static void clearLogs() {
        clearSqCalls();
        fakenx::state().calls.clear();
    }
    // The engine's clock in report-sized steps, each step's reports handled.
    static void advance(int ms) {
        for (int left = ms; left > 0; left -= 20) {
            SQT_Advance(std::min(left, 20));
            deliverEngineMessages();
        }
    }
    // Count-in beats until playback starts; at most `limit` time-outs.
    int runCountIn(int limit = 16) {
        int n = 0;
        while (mgr->runningTransportTimers().contains("countIn") && n < limit) {
            mgr->updateCountIn();
            ++n;
        }
        return n;
    }
    int seekBarValue() const { return seekBar->property("value").toInt(); }
    QString picture(const std::unique_ptr<QObject>& item) const { return item->property("imgPath").toString(); }
    static QJsonArray calls(const QString& name) { return callsNamed(sqCalls(), name); }
    // The targets of every SQ_Seek since the logs were cleared.
    static QList<int> seekTimes() {
        QList<int> times;
        for (const QJsonValue& call : calls("SQ_Seek")) times << call.toArray().at(1).toInt();
        return times;
    }

    TestHome home;
    QQmlEngine engine;
    StaffImage staffItem;
    std::unique_ptr<PstMgr> mgr;
    std::unique_ptr<QObject> main, seekBar, playButton, startButton, repeatButton, sectionButton, pinButton;

private:
    std::unique_ptr<QObject> make(const char* body) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQml 2.15\n") + body, QUrl());
        return std::unique_ptr<QObject>(component.create());
    }
};

#endif
