// The mixer, the audio device choice and the engine's channel messages, on the null back end.
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "audio/sound_lib.h"
#include "audio/sq_msg_event.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"
#include "sound_test_support.h"
#include "test_home.h"

namespace {

// One expected engine call in the form sqCalls() records it: the function's name, then its
// arguments.
QJsonArray call(std::initializer_list<QJsonValue> parts) { return QJsonArray(parts); }

// sendEvent() returns only after the manager has handled the message and doesn't take ownership,
// so the event can live on the stack.
void sendMessage(PstMgr* mgr, int code, int wParam, int lParam) {
    SQ_MsgEvent event(code, wParam, lParam);
    QCoreApplication::sendEvent(mgr, &event);
}

}  // namespace

// Drives one shared manager against a sound engine without a device. A setter of the manager calls
// the engine, which records the call for sqCalls(). The engine's answers wait until
// deliverEngineMessages() hands them to the manager, which then updates the channel rows. Tests
// therefore set, deliver and read the model in that order, and init() puts the shared state back
// between them.
class MixerTest : public QObject {
    Q_OBJECT
private:
    TestHome* home_ = nullptr;
    PstMgr* mgr_ = nullptr;
    // A plain QObject given to the manager as its main object. The manager leaves notices on it as
    // properties, where the tests read them.
    QObject* window_ = nullptr;

private slots:
    void initTestCase() {
        startSoundTest();
        home_ = new TestHome;
        mgr_ = new PstMgr;
        window_ = new QObject;
        mgr_->setMainObject(window_);
    }
    // The manager is deleted before the window object it was given and before the home.
    void cleanupTestCase() {
        delete mgr_;
        delete window_;
        delete home_;
    }
    void init() {
        SQ_CloseMidiFile(0);
        SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1);
        // Delivers what closing the song and setting the device have caused, so that no late
        // message changes rows during the test.
        deliverEngineMessages();
        // The table is reset before the model is refreshed from it; the other way round the rows
        // would keep the last test's values.
        resetChannelTable();
        mgr_->updateInstrumentListModel();
        mgr_->setLanguage(0);
        AudioSetting::instance()->mMasterVolume = 80;
        AudioSetting::instance()->setAudioType(1);
        // An invalid QVariant removes a dynamic property, so a test that expects no notice reads
        // an empty string and not the text of an earlier one.
        window_->setProperty("noticeString", QVariant());
        window_->setProperty("mustNotice", QVariant());
        // Comes last, so that the calls made by this setup are not in the record a test looks at.
        clearSqCalls();
    }

    // The engine's scale ends at 127 and the result is rounded: 50 percent is 63.5, sent as 64,
    // and 64 reads back as 50.4, so 50.
    void masterVolumeInPercent_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("readBack");
        QTest::newRow("half") << 50 << 64 << 50;
        QTest::newRow("full") << 100 << 127 << 100;
        QTest::newRow("none") << 0 << 0 << 0;
    }
    void masterVolumeInPercent() {
        QFETCH(int, percent);
        QFETCH(int, sent);
        QFETCH(int, readBack);
        // 80 of 127 is 62.99 percent, rounded to 63.
        QCOMPARE(mgr_->getMasterVolume(), 63);  // the stored default 80
        mgr_->setMasterVolume(percent);
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetMasterVolume").at(0).toArray(), call({"SQ_SetMasterVolume", sent}));
        QCOMPARE(AudioSetting::instance()->mMasterVolume, sent);
        QCOMPARE(mgr_->getMasterVolume(), readBack);
    }

    void channelVolumeIsSentOnlyWhenItChanges() {
        mgr_->setChannelVolume(3, 64);
        deliverEngineMessages();  // the engine reports the move; the row follows
        QCOMPARE(mgr_->instrListModel().volume(3), 64);
        mgr_->setChannelVolume(3, 64);
        // One call for two equal settings. The engine takes the value first, then the channel and
        // the port.
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetChannelVolume"), QJsonArray({call({"SQ_SetChannelVolume", 64, 3, 0})}));
        QCOMPARE(mgr_->getChannelVolume(3), 64);
    }

    // A knob dragged through eight positions: each step reaches the engine, and the engine's
    // answers (1289, 1287) change that row alone, so the view keeps the knob being dragged.
    void engineAnswersChangeOneRowWithoutAReset() {
        const InstrListModel& model = mgr_->instrListModel();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // A reset row has volume 0 and reverb 40, and no value here equals the one before it, so
        // each step is a real change.
        const int positions[] = {10, 25, 40, 55, 70, 85, 100, 115};
        for (int volume : positions) {
            mgr_->setChannelVolume(2, volume);
            deliverEngineMessages();
            QCOMPARE(model.volume(2), volume);
        }
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetChannelVolume").size(), 8);
        for (int reverb : {20, 60}) {
            mgr_->setChannelReverb(2, reverb);
            deliverEngineMessages();
            QCOMPARE(model.reverb(2), reverb);
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 0);
        // Eight volumes and two reverbs, one signal for each.
        QCOMPARE(changed.count(), 10);
        for (const QList<QVariant>& change : changed) {
            QCOMPARE(change.at(0).toModelIndex().row(), 2);
            QCOMPARE(change.at(1).toModelIndex().row(), 2);
            // Just one role is named, so a view refreshes only the value that moved.
            QCOMPARE(change.at(2).value<QVector<int>>().size(), 1);
        }
        // An answer that changes nothing announces nothing.
        mgr_->updateInstrumentListModel();
        QCOMPARE(changed.count(), 10);
    }

    // Each value is judged alone: 200 is dropped while 30 still goes to channel 1. Both -1 and 128
    // lie one step outside the range of 0 to 127, so the second call sends nothing.
    void bothHandsSkipValuesOutsideTheRange() {
        mgr_->setBothHandVolume(200, 30);
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetChannelVolume"), QJsonArray({call({"SQ_SetChannelVolume", 30, 1, 0})}));
        // The row already has the value though no engine message has been delivered.
        QCOMPARE(mgr_->instrListModel().volume(1), 30);
        mgr_->setBothHandVolume(-1, 128);
        // Still the one call from above.
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetChannelVolume").size(), 1);
    }

    // Channel 5 sets the left hand's flag and channel 0 the right hand's. The row's muteState has
    // the opposite sense to getMuteState(): it is true while the channel is heard.
    void muteSetsTheHandFlags() {
        mgr_->setMute(5, true);
        QVERIFY(AudioSetting::instance()->isLeftHandMuted());
        QVERIFY(!AudioSetting::instance()->isRightHandMuted());
        QVERIFY(mgr_->getMuteState(5));
        mgr_->setMute(0, true);
        QVERIFY(AudioSetting::instance()->isRightHandMuted());
        QVERIFY(!mgr_->instrListModel().item(0)->muteState);
        // A later refresh shows what the engine has, not "all on".
        mgr_->updateInstrumentListModel();
        QVERIFY(!mgr_->instrListModel().item(5)->muteState);
        QVERIFY(mgr_->instrListModel().item(4)->muteState);
        mgr_->setAllMute(false);
        QVERIFY(!mgr_->getMuteState(5));
        QVERIFY(mgr_->instrListModel().item(5)->muteState);
        // The hand flags belong to the shared AudioSetting and init() does not reset them, so the
        // first two channels are unmuted before the next test.
        mgr_->setMute(0, false);
        mgr_->setMute(1, false);
    }

    void headerTickFollowsTheNamedChannels() {
        const InstrListModel& model = mgr_->instrListModel();
        QCOMPARE(model.heardState(), int(Qt::Unchecked));  // no song: nothing is named
        // The names are written straight into the table and reach the rows only with the refresh
        // below. Two named channels are enough for the three states: both heard, one heard, none
        // heard.
        channelTable[0][0].name = "Piano 1";
        channelTable[0][3].name = "Violin";
        mgr_->updateInstrumentListModel();
        QCOMPARE(model.heardState(), int(Qt::Checked));
        QSignalSpy changes(&model, &InstrListModel::heardStateChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        mgr_->setMute(3, true);
        QCOMPARE(model.heardState(), int(Qt::PartiallyChecked));
        mgr_->setMute(5, true);  // an unnamed channel does not count
        QCOMPARE(model.heardState(), int(Qt::PartiallyChecked));
        mgr_->setMute(0, true);
        QCOMPARE(model.heardState(), int(Qt::Unchecked));
        // Three setMute() calls give three signals, although the one for channel 5 left the state
        // as it was. A receiver has to read heardState() again and can't take the signal as proof
        // of a new value.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(resets.count(), 0);  // a row's change keeps the list where it is
        mgr_->setAllMute(false);
        QCOMPARE(model.heardState(), int(Qt::Checked));
    }

    // wParam holds the port above the low eight bits and the channel in them: 200 << 8 | 3 is
    // channel 3 of port 200. Channel 16 is the first past the sixteen of a port.
    void channelMessagesOutsideTheTableChangeNothing_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("wParam");
        QTest::newRow("program on the keyboard port") << int(SQ_MSG_CHANNEL_PROGRAM) << (128 << 8);
        QTest::newRow("program on channel 16") << int(SQ_MSG_CHANNEL_PROGRAM) << 16;
        QTest::newRow("reverb on channel 16") << int(SQ_MSG_CHANNEL_REVERB) << 16;
        QTest::newRow("volume on port 200") << int(SQ_MSG_CHANNEL_VOLUME) << (200 << 8);
        QTest::newRow("program on port 200") << int(SQ_MSG_CHANNEL_PROGRAM) << (200 << 8 | 3);
    }
    void channelMessagesOutsideTheTableChangeNothing() {
        QFETCH(int, code);
        QFETCH(int, wParam);
        QSignalSpy resets(&mgr_->instrListModel(), &QAbstractItemModel::modelReset);
        sendMessage(mgr_, code, wParam, 99);
        QCOMPARE(resets.count(), 0);
        // Looks through the whole table and not just the addressed place, since a wrong index
        // could write into another cell. The 99 sent differs from both starting numbers, 0 and 40,
        // so a stray write would show.
        for (const auto& port : channelTable)
            for (const ChannelProgramCell& cell : port) {
                QVERIFY(cell.name.isEmpty());
                QCOMPARE(cell.volume, 0);
                QCOMPARE(cell.reverb, 40);
            }
    }

    // The message carries the channel in wParam and the instrument's program code in lParam. The
    // row is changed in place: one dataChanged, with no reset or insertion, which would make a
    // view lose its position.
    void programMessageNamesTheInstrumentAndChangesItsRowOnce() {
        QSignalSpy resets(&mgr_->instrListModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&mgr_->instrListModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&mgr_->instrListModel(), &QAbstractItemModel::dataChanged);
        const std::vector<int>& violins = gmProgramInstruments(40);
        // Must hold before violins[0] is read.
        QVERIFY(!violins.empty());
        const SoundLibInstrument* violin = soundLibInstrument(violins[0]);
        sendMessage(mgr_, SQ_MSG_CHANNEL_PROGRAM, 2, programCode(*violin));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(mgr_->instrListModel().item(2)->name, soundLibProgramName(violins[0]).trimmed());
        sendMessage(mgr_, SQ_MSG_CHANNEL_PROGRAM, 4, 0x7F7F00);
        QCOMPARE(mgr_->instrListModel().item(4)->name, QString("Piano 1."));
    }

    void openedSongFillsTheRowsAndTakesNewPrograms() {
        const QString song = writeViolinSong(home_->path());
        // utf16() points into the string's own memory, so song has to live through the call.
        QCOMPARE(SQ_OpenMidiFile(reinterpret_cast<const char16_t*>(song.utf16()), 0, 0), 0);
        // Moves the engine on so that it plays the song's opening events; their messages then wait
        // for the delivery below.
        SQT_Advance(20);
        deliverEngineMessages();
        QCOMPARE(channelInfoLists[0].size(), size_t(16));
        const InstrListItem* row = mgr_->instrListModel().item(0);
        QCOMPARE(row->name, programNameForCode(programCode(*soundLibInstrument(gmProgramInstruments(40)[0]))));
        QCOMPARE(row->volume, 90);
        QCOMPARE(row->reverb, 70);

        const int cello = gmProgramInstruments(42)[0];
        // The number passed is the library index plus one, which leaves 0 free to mean no
        // instrument.
        mgr_->changeChannelProgram(2, cello + 1);
        deliverEngineMessages();
        QCOMPARE(mgr_->instrListModel().item(2)->name, soundLibProgramName(cello).trimmed());

        // Drops the record of the cello change, so that only the two refused calls are judged:
        // instrument 0, and channel 16, which is outside the table.
        clearSqCalls();
        mgr_->changeChannelProgram(2, 0);
        mgr_->changeChannelProgram(16, cello + 1);
        QVERIFY(callsNamed(sqCalls(), "SQ_SetChannelProgram").isEmpty());
    }

    // Unmuting sends 100, the volume from before the mute, and not the 0 sent last.
    void speakerMuteRemembersTheVolume() {
        mgr_->setSpeakerMute(true);
        mgr_->setSpeakerMute(false);
        QCOMPARE(callsNamed(sqCalls(), "SQ_SetSpeakerVolume"),
                 QJsonArray({call({"SQ_SetSpeakerVolume", 0}), call({"SQ_SetSpeakerVolume", 100})}));
    }

    // The answer is 1 only if the device was switched. Choosing the one already open, or an index
    // outside the list, gives 0 without a notice; a missing ASIO driver gives 0 with one. In these
    // cases the stored index stays at 0.
    void deviceChoice_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("storedIndex");
        QTest::newRow("open device") << 0 << 0 << 0 << "" << 0;
        QTest::newRow("outside the list") << 0 << 7 << 0 << "" << 0;
        QTest::newRow("ASIO missing") << 0 << 2 << 0 << "Please install asio driver before use." << 0;
        QTest::newRow("ASIO missing, Korean") << 1 << 2 << 0 << "사용하시기 전에 아시오 드라이버를 설치하여 주십시오." << 0;
        QTest::newRow("WASAPI") << 0 << 1 << 1 << "Audio device is set to WASAPI." << 1;
        QTest::newRow("WASAPI, French") << 3 << 1 << 1 << "Le périphérique audio est défini sur WASAPI." << 1;
        QTest::newRow("WASAPI, Korean") << 1 << 1 << 1 << "오디오 장치가 WASAPI (으)로 설정되었습니다." << 1;
        QTest::newRow("WASAPI, Chinese") << 2 << 1 << 1 << "音频设备设置为WASAPI 。" << 1;
    }
    void deviceChoice() {
        QFETCH(int, language);
        QFETCH(int, index);
        QFETCH(int, answer);
        QFETCH(QString, notice);
        QFETCH(int, storedIndex);
        // Set before the device is chosen, because the notice is worded in the language current at
        // that moment.
        mgr_->setLanguage(language);
        QCOMPARE(mgr_->setAudioDeviceFromIdx(index), answer);
        QCOMPARE(window_->property("noticeString").toString(), notice);
        QCOMPARE(mgr_->getAudioType(), storedIndex);
    }

    void failingDeviceReopensThePreviousOne() {
        SQ_Terminate();  // an engine that cannot open any device
        // Leaves only the calls of the attempt below in the record.
        clearSqCalls();
        QCOMPARE(mgr_->setAudioDeviceFromIdx(1), 0);
        QCOMPARE(window_->property("noticeString").toString(), QString("Audio device setup failed."));
        QString missing;
        // Index 1 asks the engine for device type 3. When that fails, type 1, the one in use
        // before, is asked for again with the same other arguments.
        QVERIFY2(containsInOrder(sqCalls(),
                                 {call({"SQ_SetAudioDevice", 3, 0, 2, -1, -1}), call({"SQ_SetAudioDevice", 1, 0, 2, -1, -1})},
                                 &missing),
                 qPrintable(missing));
        // The stored choice does not move to the device that failed.
        QCOMPARE(mgr_->getAudioType(), 0);
        // The engine was ended above and is shared by the whole class, so it is started again
        // here.
        mgr_->restartSoundEngine(false);
    }
};

QTEST_MAIN(MixerTest)
#include "mixer_test.moc"
