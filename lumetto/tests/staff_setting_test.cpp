// The staff settings: view modes, engine calls, cast messages, the settings-file object.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "cast/cast_manager.h"
#include "cast_sent_log.h"
#include "fake_notarix.h"
#include "shell/pstmgr.h"
#include "test_home.h"
#include "views/print_setting.h"
#include "views/staff_setting.h"

using Sent = std::vector<std::pair<std::string, std::string>>;

// A sender that notes what the settings send.
StaffSetting::Sender recordInto(Sent* sent) {
    // The closure keeps the bare pointer, so the list must outlive each settings object that holds
    // this sender. Values become decimal text, giving the same name and value pairs that
    // castSent() is compared with.
    return [sent](const char* name, int value) { sent->emplace_back(name, std::to_string(value)); };
}

// Some tests use a bare StaffSetting with a recording sender, others reach the settings through a
// PstMgr and read castSent(). The fake engine's log, castMode, the cast log and the print settings
// are shared by the whole process, so init() puts them back before every test and every data row.
class StaffSettingTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fakenx::reset();
        // Tests below leave castMode at 1 or 2 when they end, so a later test relies on this line
        // to start without casting.
        castMode = 0;
        castSent().clear();
        *PrintSetting::instance() = PrintSetting();
    }

    void melodyPartsChooseTheViewMode_data() {
        QTest::addColumn<int>("melody1");
        QTest::addColumn<int>("melody2");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("mode");
        // Mode 8 comes out both when melody2 goes past 5 in the second family and when the switch
        // is off. A first value of 3 gives mode 1, even with -1 beside it.
        QTest::newRow("first family") << 0 << 1 << true << 3;
        QTest::newRow("second family, last") << 1 << 5 << true << 14;
        QTest::newRow("out of range") << 1 << 6 << true << 8;
        QTest::newRow("switched off") << 1 << 2 << false << 8;
        QTest::newRow("other first value") << 3 << -1 << true << 1;
    }
    void melodyPartsChooseTheViewMode() {
        QFETCH(int, melody1);
        QFETCH(int, melody2);
        QFETCH(bool, on);
        QFETCH(int, mode);
        StaffSetting s;
        s.setMelodyParts(melody1, melody2, on);
        QCOMPARE(s.mViewMode, mode);
        QCOMPARE(fakenx::last("NX_SetStaffViewMode"), "NX_SetStaffViewMode(" + std::to_string(mode) + ", 1)");
        // The parts read back as they were given even when they did not choose the mode: 1 and 6
        // give mode 8, yet melody2() still answers 6.
        QCOMPARE(s.melody1(), melody1);
        QCOMPARE(s.melody2(), melody2);
    }

    void capoGivesTheEngineTwelveMinusThePositionOnce() {
        Sent sent;
        StaffSetting s;
        s.setSender(recordInto(&sent));
        // Position 3 reaches the engine as 12 - 3 = 9, and repeating it adds neither an engine
        // call nor a message. Position 0 is sent as 0, not as 12. The whole call list is compared,
        // so one extra engine call fails the test.
        s.setCapo(3);
        s.setCapo(3);
        s.setCapo(0);
        const std::vector<std::string> expected = {"NX_SetCapoTranspose(9)", "NX_SetCapoTranspose(0)"};
        QCOMPARE(fakenx::state().calls, expected);
        QCOMPARE(sent, (Sent{{"mCapo", "3"}, {"mCapo", "0"}}));
    }

    void lyricSizeIsClampedAndReachesPrintAndClients() {
        Sent sent;
        StaffSetting s;
        s.setSender(recordInto(&sent));
        // 15 is cut to 10 before it is passed on, so the stored size, the print settings, the
        // engine and the clients all get the same number.
        s.setLyricSize(15);
        QCOMPARE(s.mLyricSize, 10);
        QCOMPARE(PrintSetting::instance()->printLyricSize, 10);
        QCOMPARE(fakenx::last("NX_SetIncreaseFont"), std::string("NX_SetIncreaseFont(2, 10, 4)"));
        // The message name ends in a space and the comparison is exact, so the space has to stay
        // here as long as the setter sends it.
        QCOMPARE(sent, (Sent{{"mLyricSize ", "10"}}));
    }

    void octaveCountFollowsTheEngineAnswer() {
        Sent sent;
        StaffSetting s;
        s.setSender(recordInto(&sent));
        s.stepTopOctave(true);
        // From here the fake engine refuses octave steps. The second step up leaves the top count
        // at 1, the bottom count stays 0, and neither refused step sends a message.
        fakenx::state().octaveAccepted = false;
        s.stepTopOctave(true);
        s.stepBottomOctave(false);
        QCOMPARE(s.topOctave(), 1);
        QCOMPARE(s.bottomOctave(), 0);
        QCOMPARE(sent, (Sent{{"mTopOctave", "1"}}));
    }

    void barNumberTypeBelowOneKeepsTheStoredType() {
        StaffSetting s;
        s.setPartNoType(2);
        // Passing 0 leaves the stored 2 alone, and the last NX_ShowAllPartNo call on record still
        // carries 1.
        s.setPartNoType(0);
        QCOMPARE(s.mPartNoType, 2);
        QCOMPARE(fakenx::last("NX_ShowAllPartNo"), std::string("NX_ShowAllPartNo(1)"));
    }

    void onlyTheCastHostSends_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("messages");
        QTest::newRow("no casting") << 0 << 0;
        // Seven is one message for each setter called in the test, so adding or removing a setter
        // there changes this number.
        QTest::newRow("host") << 1 << 7;
        QTest::newRow("client") << 2 << 0;
    }
    void onlyTheCastHostSends() {
        QFETCH(int, mode);
        QFETCH(int, messages);
        TestHome home;
        castMode = mode;
        PstMgr mgr;
        // Cleared after the manager is built, so that only the setters below are counted. No
        // sender is set here: the messages have to come through the manager's own settings object.
        castSent().clear();
        StaffSetting& s = mgr.staffSetting();
        s.setCapo(5);
        s.setCodeSize(3);
        s.setStaffStyle(1);
        s.setTopSaxophone(4, false);
        s.setUse8va8vbSign(true);
        s.setLyricColor(0xFF0000FF);
        s.setTickColor(0xFF00FF00);
        QCOMPARE(static_cast<int>(castSent().size()), messages);
    }

    void aSenderStaysWithItsSettings() {
        Sent sent;
        StaffSetting s;
        s.setSender(recordInto(&sent));
        StaffSetting loaded;
        loaded.mCapo = 4;
        // Assignment takes over the values but leaves the target's sender in place, so loading
        // settings does not cut the link to the clients. A copy-constructed object starts without
        // a sender, which is why its setCapo(2) is missing from the list.
        s = loaded;
        s.setCapo(6);
        StaffSetting copy(s);
        copy.setCapo(2);
        QCOMPARE(sent, (Sent{{"mCapo", "6"}}));
    }

    void hiddenLyricsSendWhiteToNewClients() {
        StaffSetting s;
        s.mLyricColor = 0xFF123456;
        s.mLyricSize = 0;
        // With lyric size 0 the stored colour is passed over for white. White is 0xFFFFFFFF, which
        // is -1 as a signed 32-bit number, and exchanging its bytes changes nothing.
        QCOMPARE(static_cast<int32_t>(StaffSetting::toCastColor(s.lyricColor())), -1);
    }

    void managerLyricColourIsStoredAndSentWithBytesExchanged() {
        TestHome home;
        castMode = 1;
        PstMgr mgr;
        castSent().clear();
        mgr.setLyricColor("#0000FF");
        QCOMPARE(mgr.staffSetting().mLyricColor, 0xFF0000FFu);
        // Blue is stored as 0xFF0000FF. Exchanging the red and blue bytes for the message gives
        // 0xFFFF0000, which is -65536 as a signed 32-bit number.
        QCOMPARE(castSent(), (Sent{{"mLyricColor", "-65536"}}));
        mgr.staffSetting().mLyricSize = 0;
        QCOMPARE(mgr.getLyricColor(), QColor(Qt::white));
    }

    // The twelve older keys keep their names beside the pages' later choices.
    void writeJsonWritesEveryStaffKey() {
        StaffSetting s;
        s.mLyricColor = 0xFF0000FF;
        QJsonObject root{{"other", 1}};
        s.writeJson(root);
        const QJsonObject staff = root.value("staff").toObject();
        QStringList keys = staff.keys();
        keys.sort();
        // The list is exact, so a key added to writeJson fails here until it is added too. Sorting
        // first keeps the comparison independent of the order in the object.
        QCOMPARE(keys, QStringList({"BeatColor", "CodeColor", "CodeSize", "CorrectColor", "CountInEnabled",
                                    "CountInType", "DynMarkColor", "DynMarkSize", "FingerColor", "FingerSize",
                                    "KeySignColor", "KeySigned", "LyricColor", "LyricSize", "NoteSize",
                                    "PartCount", "PartNoType", "PitchColor", "PlayCursorDelay", "RhythmColor",
                                    "SectCountInEnabled", "StaffStyle", "StartDelayEnabled", "StartDelaySeconds",
                                    "TickColor", "TickEnabled", "TickType"}));
        // This colour is written as a signed number: 0xFF0000FF is 4278190335, and less 4294967296
        // that is -16776961. The finger colour, a QColor, is written as text instead.
        QCOMPARE(staff.value("LyricColor").toInt(), -16776961);
        QCOMPARE(staff.value("FingerColor").toString(), QString("#b20d90"));
        QCOMPARE(root.value("other").toInt(), 1);
        StaffSetting back;
        // Cleared so that the value found afterwards can only have come from the file object.
        back.mLyricColor = 0;
        back.readJson(root);
        QCOMPARE(back.mLyricColor, 0xFF0000FFu);
    }

    void readingNothingKeepsEveryInitialValue() {
        StaffSetting s;
        s.readJson(QJsonObject());
        // A "staff" entry that is not an object counts as a missing one. Neither read may touch a
        // value or call the engine, as the empty call list shows.
        s.readJson(QJsonObject{{"staff", "not an object"}});
        const StaffSetting initial;
        QCOMPARE(s.mLyricSize, initial.mLyricSize);
        QCOMPARE(s.mCodeSize, initial.mCodeSize);
        QCOMPARE(s.mFingerSize, initial.mFingerSize);
        QCOMPARE(s.mDynMarkSize, initial.mDynMarkSize);
        QCOMPARE(s.mLyricColor, initial.mLyricColor);
        QCOMPARE(s.mCodeColor, initial.mCodeColor);
        QCOMPARE(s.mFingerColor, initial.mFingerColor);
        QCOMPARE(s.mDynMarkColor, initial.mDynMarkColor);
        QCOMPARE(s.mCorrectColor, QColor("#0000FF"));
        QCOMPARE(s.mPlayCursorDelay, 0);
        QVERIFY(fakenx::state().calls.empty());
    }

    void aDamagedFileIsClampedOrIgnored() {
        // Numbers out of range go to the nearest limit: 99 to 10, -4 to 0 and -5000 to -1000. The
        // fraction 3.7 loses its decimals and gives 3, while 1e20, too large for 32 bits, gives
        // colour 0. Text for a size, an array for a colour, an unknown colour name and an empty
        // one leave usable values behind.
        const QJsonObject staff{{"LyricSize", 99},          {"CodeSize", -4},
                                {"FingerSize", "big"},      {"DynMarkSize", 3.7},
                                {"LyricColor", 1e20},       {"CodeColor", QJsonArray{1}},
                                {"FingerColor", "nocolor"}, {"DynMarkColor", "#010203"},
                                {"CorrectColor", ""},       {"PlayCursorDelay", -5000}};
        StaffSetting s;
        s.readJson(QJsonObject{{"staff", staff}});
        QCOMPARE(s.mLyricSize, 10);
        QCOMPARE(s.mCodeSize, 0);
        QCOMPARE(s.mFingerSize, 2);
        QCOMPARE(s.mDynMarkSize, 3);
        QCOMPARE(s.mLyricColor, 0u);
        QCOMPARE(s.mCodeColor, 0x00BD1C1Cu);
        QCOMPARE(s.mFingerColor, QColor("#b20d90"));
        QCOMPARE(s.mDynMarkColor, QColor("#010203"));
        QCOMPARE(s.mCorrectColor, QColor("#0000FF"));
        QCOMPARE(s.mPlayCursorDelay, -1000);
    }

    void settingsFileSurvivesTheManager() {
        TestHome home;
        {
            // The inner block ends the first manager before the second is made, and nothing asks
            // for a save, so the value must be on disk by the end of the destructor. The home is
            // declared outside the block, which keeps the folder for both managers.
            PstMgr mgr;
            mgr.staffSetting().mFingerSize = 7;
        }
        PstMgr again;
        QCOMPARE(again.staffSetting().mFingerSize, 7);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(StaffSettingTest)
#include "staff_setting_test.moc"
