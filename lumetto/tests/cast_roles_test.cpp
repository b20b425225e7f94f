// The manager's casting roles: what a host sends, host modes and muting, and a client following
// its host's song, position and playing.
#include <QFile>
#include <QtTest>

#include "audio/sq_msg_event.h"
#include "cast/cast_clock.h"
#include "cast/cast_manager.h"
#include "cast/cast_message.h"
#include "cast/process_command.h"
#include "cast_namespace.h"
#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "sonteq.h"
#include "sound_test_support.h"
#include "test_home.h"

namespace {

// How long a wait for something that is to happen may take: it ends as soon as it has, so the
// ceiling lies far past what a loaded machine needs.
constexpr int kCeilingMs = 120000;

// The main page's functions a client calls.
class MainRecorder : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void showLoadingPopup() { calls << "show"; }
    Q_INVOKABLE void hideLoadingPopup(QVariant reason) { calls << "hide " + reason.toString(); }
    Q_INVOKABLE void setStaffBoardSongInfo() { calls << "songInfo"; }
    Q_INVOKABLE void initStaffPianoBoardState() {}
    Q_INVOKABLE void showFailMidiDownload() {}
};

std::vector<std::string> sent;

void fromHost(const std::string& text) {
    ProcessCommand::instance()->onCommandReceive(text, std::string(), CastOrigin::ChosenHost);
    QCoreApplication::processEvents();
}

}  // namespace

class CastRolesTest : public QObject {
    Q_OBJECT
    TestHome* home_ = nullptr;
    PstMgr* mgr_ = nullptr;
    MainRecorder* main_ = nullptr;
    QObject* seekBar_ = nullptr;

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
        mgr_ = new PstMgr;
        main_ = new MainRecorder;
        mgr_->setMainObject(main_);
        seekBar_ = new QObject;
        mgr_->setTimeSeekBar(seekBar_);
        mgr_->staffSetting().mCountInEnabled = false;
        // Songs of four 4/4 measures, 8 s: positions past that are past the end.
        fakenx::setMeasures(4, 4);
        CastManager::instance()->setSentTap([](const std::string& text) { sent.push_back(text); });
    }
    void cleanupTestCase() {
        CastManager::instance()->setSentTap(nullptr);
        delete mgr_;
        delete main_;
        delete seekBar_;
        delete home_;
    }
    void init() {
        castMode = 0;
        CastManager::instance()->setHostMode(2);
        SQ_SetSpeakerVolume(100);
        mgr_->setSpeakerMute(false);
        deliverEngineMessages();
        sent.clear();
        main_->calls.clear();
    }
    void cleanup() {
        castMode = 0;
        ProcessCommand::instance()->setClock(nullptr);
        ProcessCommand::instance()->clearHostList();
        ProcessCommand::instance()->clearClientList();
    }

    void hostModesMuteTheRightSpeaker() {
        castMode = 1;
        mgr_->setHostMode(7);
        QCOMPARE(mgr_->getHostMode(), 2);
        QVERIFY(sent.empty());
        mgr_->setHostMode(1);
        QCOMPARE(sent, std::vector<std::string>{writeHostMode(1)});
        QCOMPARE(SQ_GetSpeakerVolume(), 0);
        mgr_->setHostMode(2);
        QCOMPARE(SQ_GetSpeakerVolume(), 100);

        castMode = 2;
        SQ_SetSpeakerVolume(80);
        fromHost(writeHostMode(0));
        QCOMPARE(SQ_GetSpeakerVolume(), 0);
        // A second mute keeps the volume the first one remembered.
        mgr_->setSpeakerMute(true);
        CastManager::instance()->clientConnectionEnded();
        QCoreApplication::processEvents();
        QCOMPARE(SQ_GetSpeakerVolume(), 80);
    }

    // A host that mutes this client in its monitor mode does so only while connected: its mode
    // does not outlive the connection (it would mute this device's own clients when it hosts).
    void aHostsModeEndsWithItsConnection() {
        castMode = 2;
        SQ_SetSpeakerVolume(70);
        fromHost(writeHostMode(0));
        QCOMPARE(SQ_GetSpeakerVolume(), 0);
        CastManager::instance()->clientConnectionEnded();
        QCoreApplication::processEvents();
        QCOMPARE(SQ_GetSpeakerVolume(), 70);
        QCOMPARE(mgr_->getHostMode(), 2);
        // Back with the same host in the same mode: muted again.
        fromHost(writeHostMode(0));
        QCOMPARE(SQ_GetSpeakerVolume(), 0);
        CastManager::instance()->clientConnectionEnded();
        QCoreApplication::processEvents();
        castMode = 1;
        sent.clear();
        mgr_->setHostMode(2);
        QVERIFY(sent.empty());
        QCOMPARE(SQ_GetSpeakerVolume(), 70);
    }

    void hostSendsPauseAndSettings() {
        castMode = 1;
        CastManager::instance()->sendPause(-5);
        Json::Value body;
        parseCastMessage(sent.at(0), &body);
        QCOMPARE(readPlay(body)->seekPos, -1);
        QVERIFY(readPlay(body)->isPause);
        sent.clear();
        mgr_->staffSetting().setCodeSize(15);
        QCOMPARE(sent, std::vector<std::string>{writeSimpleSetting("mCodeSize", 10)});
        sent.clear();
        mgr_->setHostMode(3);
        QCOMPARE(sent, std::vector<std::string>{writeHostMode(3)});
        sent.clear();
        mgr_->staffSetting().setCodeSize(4);
        QCOMPARE(sent, std::vector<std::string>{});
    }

    void clientOpensTheHostsSongAndCatchesUp() {
        castMode = 2;
        const QString four = QFINDTESTDATA("data/four.mid");
        QStringList downloads;
        mgr_->setSongDownloadHook([&](const QString& songNo, const QString& target) {
            downloads << songNo;
            return QFile::copy(four, target);
        });
        fromHost(writeSyncMidi({castClockNow(), 1500, 0, true}));
        QVERIFY(mgr_->pendingSyncRecord() != nullptr);
        fromHost(writeOpenMidi({2200, "Moon River", "Composer"}));
        QCoreApplication::processEvents();
        QCOMPARE(downloads, QStringList{"2200"});
        QVERIFY(mgr_->isMidiOpened());
        QCOMPARE(mgr_->getCurSongTitle(), QString("Moon River"));
        QTRY_COMPARE_WITH_TIMEOUT(main_->calls, (QStringList{"show", "hide 0", "songInfo"}), kCeilingMs);

        // Once loaded: at the host's position, playing as the host does.
        QCoreApplication::postEvent(mgr_, new SQ_MsgEvent(SQ_MSG_SONG_LOADED, 0, 0));
        QCoreApplication::processEvents();
        QVERIFY(mgr_->pendingSyncRecord() == nullptr);
        QCOMPARE(mgr_->currentTime(), 1500);
        QVERIFY(mgr_->isPlayingNow());

        // Without a pending state a loaded song is reported back to the host.
        sent.clear();
        QCoreApplication::postEvent(mgr_, new SQ_MsgEvent(SQ_MSG_SONG_LOADED, 0, 0));
        QCoreApplication::processEvents();
        QCOMPARE(sent, std::vector<std::string>{writeOpenMidi({2200, "", ""})});
        fromHost(writePlay({castClockNow(), 0, true}));
        QVERIFY(!mgr_->isPlayingNow());

        // A failed download keeps the open song.
        mgr_->setSongDownloadHook([](const QString&, const QString&) { return false; });
        main_->calls.clear();
        fromHost(writeOpenMidi({3300, "Other", ""}));
        QCOMPARE(mgr_->getCurSongTitle(), QString("Moon River"));
        QTRY_COMPARE_WITH_TIMEOUT(main_->calls, (QStringList{"show", "hide 1"}), kCeilingMs);
        mgr_->setSongDownloadHook(nullptr);
        mgr_->closeMidi();
    }

    // The periodic Seek carries the position of the moment it is sent: right after a seek (or a
    // stop) it must not repeat the position of the last once-a-second refresh.
    void periodicSeekSendsThePositionOfNow() {
        castMode = 1;
        mgr_->onMidiFileOpen(QFINDTESTDATA("data/four.mid"));
        deliverEngineMessages();
        QVERIFY(mgr_->isMidiOpened());
        mgr_->updateCastTimerCallBack();
        const auto lastSeekPosition = [] {
            Json::Value body;
            if (sent.empty() || parseCastMessage(sent.back(), &body) != castmsg::kSeek) return -100;
            return readSeek(body)->seekPos;
        };
        for (const int position : {1500, 0, 2500}) {
            if (position == 0)
                mgr_->stop();
            else
                mgr_->seek(position, false);
            QCOMPARE(mgr_->currentTime(), position);
            sent.clear();
            CastManager::instance()->requestPeriodicSeek();
            CastManager::instance()->requestPeriodicSeek();
            QCoreApplication::processEvents();
            QCOMPARE(sent.size(), size_t(1));
            QCOMPARE(lastSeekPosition(), position);
        }
        mgr_->closeMidi();
        sent.clear();
        CastManager::instance()->sendPeriodicSeek();
        QVERIFY(sent.empty());
    }

    // A host's position past the song's end, moved to at once or once the song has loaded, lands
    // at the end.
    void aPositionPastTheEndLandsAtTheEnd_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("seek") << "seek";
        QTest::newRow("play") << "play";
        QTest::newRow("sync before the song loads") << "sync";
    }
    void aPositionPastTheEndLandsAtTheEnd() {
        QFETCH(QString, message);
        castMode = 2;
        const int past = kMaxCastPosition;
        if (message == "sync") fromHost(writeSyncMidi({castClockNow(), past, 0, false}));
        mgr_->onMidiFileOpen(QFINDTESTDATA("data/four.mid"));
        deliverEngineMessages();
        QVERIFY(mgr_->isMidiOpened());
        QVERIFY(mgr_->totalTime() > 0);
        if (message == "sync") {
            QCoreApplication::postEvent(mgr_, new SQ_MsgEvent(SQ_MSG_SONG_LOADED, 0, 0));
            QCoreApplication::processEvents();
        } else if (message == "seek") {
            fromHost(writeSeek(castClockNow(), past));
        } else {
            fromHost(writePlay({castClockNow(), past, false}));
        }
        QVERIFY(mgr_->pendingSyncRecord() == nullptr);
        QCOMPARE(mgr_->currentTime(), mgr_->totalTime());
        mgr_->closeMidi();
    }

    // A connected client that claims to be a host is listed among the host's clients, where the
    // user can drop it.
    void aClientClaimingToBeAHostIsListedWithRemove() {
        castMode = 1;
        ProcessCommand::instance()->onCommandReceive(writeDeviceInfo({"10.4.4.4", true, "ab:cd", "-", 1}), "10.4.4.4",
                                                     CastOrigin::ClientConnection);
        mgr_->updateCastTimerCallBack();
        const auto& entries = mgr_->hostClientModel().entries();
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].ip, QString("10.4.4.4"));
        QVERIFY2(entries[0].pserver, "shown with Remove, not Connect");
        QVERIFY(ProcessCommand::instance()->hostList().empty());
        mgr_->dropCastClient("10.4.4.4");
        mgr_->updateCastTimerCallBack();
        QVERIFY(mgr_->hostClientModel().entries().empty());
    }

    // The cast timer drops the hosts that have fallen silent from the list the page shows.
    void silentHostsLeaveTheShownList() {
        castMode = 2;
        int64_t now = 0;
        ProcessCommand::instance()->setClock([&now] { return now; });
        ProcessCommand::instance()->onCommandReceive(writeDeviceInfo({"x", true, "ee:ff", "-", 1}), "10.5.5.5",
                                                     CastOrigin::Announcement);
        mgr_->updateCastTimerCallBack();
        QCOMPARE(mgr_->hostClientModel().entries().size(), size_t(1));
        now = kCastDeviceExpiryMs + 1;
        mgr_->updateCastTimerCallBack();
        QVERIFY(mgr_->hostClientModel().entries().empty());
    }

    void connectingPicksAListedHost() {
        QCOMPARE(mgr_->connectTcpHost(0), 0);
        QCOMPARE(mgr_->connectTcpHost(-1), 0);
        ProcessCommand::instance()->updateDeviceList({"10.1.1.1", true, "aa", "-", 0}, true);
        CastManager::instance()->setCurrentHostAddress("10.1.1.1");
        QCOMPARE(mgr_->connectTcpHost(0), 1);
        QCOMPARE(mgr_->connectTcpHost(5), 0);
        ProcessCommand::instance()->clearHostList();
        CastManager::instance()->setCurrentHostAddress(std::string());
    }

    void clientModeDisablesTheSeekBar() {
        if (!inCastNamespace()) QSKIP("starting a role needs the private network namespace");
        CastManager::instance()->setMyIp("127.0.0.1");
        mgr_->setCastClient();
        QVERIFY(mgr_->isClientMode());
        QCOMPARE(seekBar_->property("enabled").toBool(), false);
        mgr_->setCastHost();
        QCOMPARE(seekBar_->property("enabled").toBool(), true);
        QCOMPARE(castMode.load(), 1);
        mgr_->setCastGeneral();
        QCOMPARE(castMode.load(), 0);
        QCOMPARE(seekBar_->property("enabled").toBool(), true);
    }
};

QTEST_MAIN(CastRolesTest)
#include "cast_roles_test.moc"
