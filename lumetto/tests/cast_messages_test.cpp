// Cast message texts: the exact written form, tolerant reading and refused member types.
#include <QtTest>

#include "cast/cast_message.h"

class CastMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void syncMidiIsWrittenByteForByte() {
        const std::string expected = std::string("com.velmora.cast.CastCommand$SyncMidi\t") +
                                     "{    \"isPlaying\" : true,    \"seek\" : {       \"deviceTime64\" : 123456,"
                                     "       \"seek_pos\" : 1500    },    \"tempoDelta\" : 0 } ";
        QCOMPARE(writeSyncMidi({123456, 1500, 0, true}), expected);
        QCOMPARE(writeHostMode(2), std::string("com.velmora.cast.CastCommand$HostMode\t{    \"mode\" : 2 } "));
    }

    void sixtyFourBitClockSurvives() {
        Json::Value body;
        const std::string text = writeSeek(int64_t(1) << 40, 7);
        QCOMPARE(parseCastMessage(text, &body), castmsg::kSeek);
        QCOMPARE(readSeek(body)->deviceTime64, int64_t(1) << 40);
    }

    void readingIsTolerantOfLayoutAndStrictOfTypes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");  // "" when refused
        const QString play = "com.velmora.cast.CastCommand$Play\t";
        QTest::newRow("written form") << play + R"({ "isPause" : true, "seek" : { "deviceTime64" : 5, "seek_pos" : 9 } })"
                                      << "play 5 9 pause";
        QTest::newRow("reordered, blanks and line breaks")
            << play + "{\n\"seek\":{\"seek_pos\":9,\n  \"deviceTime64\":5},\"isPause\":true}" << "play 5 9 pause";
        QTest::newRow("missing isPause plays") << play + R"({"seek":{"deviceTime64":5,"seek_pos":9}})" << "play 5 9 go";
        QTest::newRow("comment allowed") << play + R"(/* x */ {"isPause":false})" << "play 0 0 go";
        QTest::newRow("text for an integer") << play + R"({"seek":{"seek_pos":"abc"}})" << "";
        QTest::newRow("seek that is no object") << play + R"({"seek":3})" << "";
        QTest::newRow("song number as text")
            << R"(com.velmora.cast.CastCommand$OpenMidi	{"SongNo":"abc","SongTitle":"t"})" << "";
        QTest::newRow("song number") << R"(com.velmora.cast.CastCommand$OpenMidi	{"SongNo":12,"SongTitle":"t"})"
                                     << "open 12 t ";
        QTest::newRow("no TAB") << R"({"isPause":true})" << "type {\"isPause\":true}";
        QTest::newRow("broken body") << play + "{\"isPause\":" << "type ";
        QTest::newRow("unknown type") << R"(com.velmora.cast.CastCommand$Jump	{})" << "type com.velmora.cast.CastCommand$Jump";
    }
    void readingIsTolerantOfLayoutAndStrictOfTypes() {
        QFETCH(QString, text);
        QFETCH(QString, read);
        Json::Value body;
        const std::string type = parseCastMessage(text.toStdString(), &body);
        std::string got;
        if (type == castmsg::kPlay) {
            if (auto play = readPlay(body))
                got = "play " + std::to_string(play->deviceTime64) + " " + std::to_string(play->seekPos) +
                      (play->isPause ? " pause" : " go");
        } else if (type == castmsg::kOpenMidi) {
            if (auto open = readOpenMidi(body))
                got = "open " + std::to_string(open->songNo) + " " + open->title + " " + open->composer;
        } else {
            got = "type " + type;
        }
        QCOMPARE(QString::fromStdString(got), read);
    }

    void coloursTravelWithRedAndBlueExchanged_data() {
        QTest::addColumn<qint64>("local");
        QTest::addColumn<qint64>("wire");
        QTest::newRow("alpha 0x80") << qint64(int32_t(0x80112233)) << qint64(int32_t(0x80332211));
        QTest::newRow("no colour") << qint64(-1) << qint64(-1);
        QTest::newRow("blue") << qint64(0x000000FF) << qint64(0x00FF0000);
    }
    void coloursTravelWithRedAndBlueExchanged() {
        QFETCH(qint64, local);
        QFETCH(qint64, wire);
        QCOMPARE(qint64(swapRedBlue(int32_t(local))), wire);
        QCOMPARE(qint64(swapRedBlue(int32_t(wire))), local);
        Json::Value body;
        parseCastMessage(writeSyncSetting({int32_t(wire), 0, 0, 1}), &body);
        QCOMPARE(qint64(readSyncSetting(body)->lyricColor), wire);
    }

    void settingValuesAreDecimalText() {
        Json::Value body;
        QCOMPARE(parseCastMessage(writeSimpleSetting("mLyricSize ", -3), &body), castmsg::kSimpleSetting);
        const auto setting = readSimpleSetting(body);
        QCOMPARE(setting->first, std::string("mLyricSize "));
        QCOMPARE(setting->second, std::string("-3"));
    }
};

QTEST_GUILESS_MAIN(CastMessagesTest)
#include "cast_messages_test.moc"
