// Cast message texts: the exact written form, tolerant reading and refused member types.
#include <QtTest>

#include <limits>

#include "cast/cast_clock.h"
#include "cast/cast_message.h"

namespace {
// Builds brackets of a given depth around a middle: "[", "]", 2 and "1" give [[1]].
std::string nested(const std::string& open, const std::string& close, int depth, const std::string& middle = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += middle;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}
}  // namespace

// Most tests send a text through parseCastMessage(), which returns the type and fills the body,
// and then give that body to the reader for the type. Parsing and reading can refuse separately:
// parsing by an empty type, a reader by an empty optional.
class CastMessagesTest : public QObject {
    Q_OBJECT
private slots:
    // The text is compared whole, so the TAB after the type, the runs of blanks and the blank at
    // the end are all fixed. The initialiser's order is clock, position, tempo and playing, which
    // differs from the written order.
    void syncMidiIsWrittenByteForByte() {
        const std::string expected = std::string("com.velmora.cast.CastCommand$SyncMidi\t") +
                                     "{    \"isPlaying\" : true,    \"seek\" : {       \"deviceTime64\" : 123456,"
                                     "       \"seek_pos\" : 1500    },    \"tempoDelta\" : 0 } ";
        QCOMPARE(writeSyncMidi({123456, 1500, 0, true}), expected);
        QCOMPARE(writeHostMode(2), std::string("com.velmora.cast.CastCommand$HostMode\t{    \"mode\" : 2 } "));
    }

    // 2 to the power of 40 does not fit into 32 bits, so a narrowing anywhere between writer and
    // reader would show, yet it lies below the largest clock reading accepted.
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
        // Absent members take defaults: isPause becomes false here, and in the next row a missing
        // seek gives clock 0 and position 0.
        QTest::newRow("missing isPause plays") << play + R"({"seek":{"deviceTime64":5,"seek_pos":9}})" << "play 5 9 go";
        QTest::newRow("comment allowed") << play + R"(/* x */ {"isPause":false})" << "play 0 0 go";
        // A member that is present with the wrong type refuses the whole message; it is not
        // replaced by a default.
        QTest::newRow("text for an integer") << play + R"({"seek":{"seek_pos":"abc"}})" << "";
        QTest::newRow("seek that is no object") << play + R"({"seek":3})" << "";
        QTest::newRow("song number as text")
            << R"(com.velmora.cast.CastCommand$OpenMidi	{"SongNo":"abc","SongTitle":"t"})" << "";
        // A raw string does not translate \t, so the TAB stands in it literally. The blank at the
        // end of the expected text is followed by an empty composer.
        QTest::newRow("song number") << R"(com.velmora.cast.CastCommand$OpenMidi	{"SongNo":12,"SongTitle":"t"})"
                                     << "open 12 t ";
        // Without a TAB the whole text comes back as the type, which matches no known command.
        QTest::newRow("no TAB") << R"({"isPause":true})" << "type {\"isPause\":true}";
        // A body that cannot be parsed yields an empty type, unlike the unknown type below, whose
        // name is returned.
        QTest::newRow("broken body") << play + "{\"isPause\":" << "type ";
        QTest::newRow("unknown type") << R"(com.velmora.cast.CastCommand$Jump	{})" << "type com.velmora.cast.CastCommand$Jump";
    }
    // Puts the outcome into one short text so that all commands share a column. When the reader
    // refuses, got stays empty, which is what "" in the read column stands for.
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
        // The casts through int32_t make the value negative before it is widened, just as the
        // int32_t result of swapRedBlue() is widened in the check. Alpha 80 and green 22 stay in
        // place while 11 and 33 change sides.
        QTest::newRow("alpha 0x80") << qint64(int32_t(0x80112233)) << qint64(int32_t(0x80332211));
        // The value -1 has all four bytes equal to FF, so the exchange leaves the "no colour" mark
        // intact.
        QTest::newRow("no colour") << qint64(-1) << qint64(-1);
        QTest::newRow("blue") << qint64(0x000000FF) << qint64(0x00FF0000);
    }
    void coloursTravelWithRedAndBlueExchanged() {
        QFETCH(qint64, local);
        QFETCH(qint64, wire);
        QCOMPARE(qint64(swapRedBlue(int32_t(local))), wire);
        // The exchange is its own inverse, so one function serves both directions.
        QCOMPARE(qint64(swapRedBlue(int32_t(wire))), local);
        Json::Value body;
        parseCastMessage(writeSyncSetting({int32_t(wire), 0, 0, 1}), &body);
        // Writing and reading a setting leave the colour as given; the exchange is a separate step
        // for the caller.
        QCOMPARE(qint64(readSyncSetting(body)->lyricColor), wire);
    }

    // The reader throws past its nesting limit; a peer's message must come back as "not read".
    void deepOrLongTextsAreNotRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        const QString seek = "com.velmora.cast.CastCommand$Seek\t";
        QTest::newRow("2000 arrays") << seek + QString::fromStdString(nested("[", "]", 2000)) << false;
        QTest::newRow("2000 objects") << seek + QString::fromStdString(nested("{\"a\":", "}", 2000, "1")) << false;
        // The limit holds without a TAB as well: such a text is returned as the type when short
        // and shallow, but these 4000 brackets give an empty one.
        QTest::newRow("2000 arrays without TAB") << QString::fromStdString(nested("[", "]", 2000)) << false;
        QTest::newRow("unclosed 2000 deep") << seek + QString(2000, '[') << false;
        // The limit lies between this row and the next: eight levels are read, nine are not. A
        // written seek needs only two.
        QTest::newRow("nine deep") << seek + QString::fromStdString(nested("[", "]", 9, "1")) << false;
        QTest::newRow("eight deep") << seek + QString::fromStdString(nested("[", "]", 8, "1")) << true;
        QTest::newRow("as deep as written") << seek + R"({"seek":{"deviceTime64":1,"seek_pos":2}})" << true;
        // The 42 is the text around the filler: 34 characters of type and TAB, 6 for the opening
        // up to the quote and 2 for the closing. The whole is exactly kMaxCastMessageText long,
        // and the next row is one character longer.
        QTest::newRow("a frame's worth")
            << seek + "{\"a\":\"" + QString(int(kMaxCastMessageText) - 42, 'x') + "\"}" << true;
        QTest::newRow("past a frame's worth")
            << seek + "{\"a\":\"" + QString(int(kMaxCastMessageText) - 41, 'x') + "\"}" << false;
    }
    void deepOrLongTextsAreNotRead() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        Json::Value body;
        const std::string utf8 = text.toStdString();
        // An empty type is how parseCastMessage() reports a refusal, so nothing may be thrown out
        // of it for these texts.
        QCOMPARE(parseCastMessage(utf8, &body).empty(), !read);
    }

    // Numbers are checked before a reader hands them on: clock readings, positions and tempo.
    void numbersOutsideTheirRangeAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        const QString seek = "com.velmora.cast.CastCommand$Seek\t";
        const QString play = "com.velmora.cast.CastCommand$Play\t";
        const QString tempo = "com.velmora.cast.CastCommand$Tempo\t";
        const QString info = "com.velmora.cast.CastCommand$DeviceInfo\t";
        // A Seek message has the clock and position at the top level of its body; in Play they sit
        // inside "seek", so the same limits are tried on both paths.
        QTest::newRow("lowest clock") << seek + R"({"deviceTime64":-9223372036854775808,"seek_pos":0})" << false;
        QTest::newRow("negative clock") << seek + R"({"deviceTime64":-1,"seek_pos":0})" << false;
        QTest::newRow("clock past its range") << seek + R"({"deviceTime64":1000000000000001,"seek_pos":0})" << false;
        // The upper limit of 10 to the power of 15 is itself accepted; the row before is one past
        // it.
        QTest::newRow("clock at its range") << seek + R"({"deviceTime64":1000000000000000,"seek_pos":0})" << true;
        // A position of -1 is the one negative value let through.
        QTest::newRow("position -1") << seek + R"({"deviceTime64":5,"seek_pos":-1})" << true;
        QTest::newRow("position -2") << seek + R"({"deviceTime64":5,"seek_pos":-2})" << false;
        // A day has 24 * 60 * 60 * 1000 = 86400000 ms, so this is one too many.
        QTest::newRow("position past a day") << seek + R"({"deviceTime64":5,"seek_pos":86400001})" << false;
        QTest::newRow("play at the lowest clock")
            << play + R"({"seek":{"deviceTime64":-9223372036854775808,"seek_pos":1}})" << false;
        QTest::newRow("play at the highest position") << play + R"({"seek":{"deviceTime64":1,"seek_pos":2147483647}})"
                                                      << false;
        QTest::newRow("tempo 300") << tempo + R"({"tempoDelta":-300})" << true;
        QTest::newRow("tempo past 300") << tempo + R"({"tempoDelta":2147483647})" << false;
        QTest::newRow("device clock negative") << info + R"({"ip":"1.2.3.4","time64":-7})" << false;
        // A missing device clock is accepted although a negative one is refused.
        QTest::newRow("device clock missing") << info + R"({"ip":"1.2.3.4"})" << true;
    }
    void numbersOutsideTheirRangeAreRefused() {
        QFETCH(QString, text);
        QFETCH(bool, read);
        Json::Value body;
        const std::string type = parseCastMessage(text.toStdString(), &body);
        // Stays false when the text was not parsed or its type has no reader here, so a row
        // expecting true proves both steps.
        bool got = false;
        if (type == castmsg::kSeek) got = readSeek(body).has_value();
        if (type == castmsg::kPlay) got = readPlay(body).has_value();
        if (type == castmsg::kTempo) got = readTempo(body).has_value();
        if (type == castmsg::kDeviceInfo) got = readDeviceInfo(body).has_value();
        QCOMPARE(got, read);
    }

    // Extreme readings (as a rogue host's reply gives the offset) saturate instead of overflowing.
    void hostPositionsStayWithinRange_data() {
        QTest::addColumn<qint64>("deviceTime");
        QTest::addColumn<int>("seekPos");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("position");
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        // 11000 - 1000 is 10000 units, or 1000 ms, which added to 500 gives 1500.
        QTest::newRow("one second on") << qint64(1000) << 500 << qint64(0) << qint64(11000) << 1500;
        QTest::newRow("lowest clock") << kMin << 0 << qint64(5) << qint64(10) << INT32_MAX;
        QTest::newRow("lowest clock, highest offset") << kMin << 0 << kMax << qint64(0) << INT32_MAX;
        QTest::newRow("highest clock, lowest offset") << kMax << 100 << kMin << qint64(0) << 0;
        // Taken exactly, the highest now plus the lowest offset is -1, a tenth of which rounds to
        // 0.
        QTest::newRow("highest now") << qint64(0) << 0 << kMin << kMax << 0;
        QTest::newRow("lowest position") << qint64(0) << INT32_MIN << qint64(0) << qint64(0) << 0;
    }
    void hostPositionsStayWithinRange() {
        QFETCH(qint64, deviceTime);
        QFETCH(int, seekPos);
        QFETCH(qint64, offset);
        QFETCH(qint64, now);
        QFETCH(int, position);
        QCOMPARE(hostPositionAt(deviceTime, seekPos, offset, now), position);
    }

    void clockOffsetsOfExtremeReadingsSaturate() {
        CastClockRecord record;
        // Arguments are the sending time, the host's reading and the receiving time. An answer
        // that seems to come before its question gives a negative half exchange; the offset must
        // keep its positive sign instead of wrapping round.
        record.compute(0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min());
        QVERIFY(record.offset > 0);
        QVERIFY(record.halfExchange < 0);
        record.compute(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), 0);
        QCOMPARE(record.offset, std::numeric_limits<int64_t>::min());
        // The same record is used again to show that nothing of the extreme values remains: half
        // of 30 - 10 is 10, the middle is 20, and 1000 - 20 is 980.
        record.compute(10, 1000, 30);
        QCOMPARE(record.offset, int64_t(980));
        QCOMPARE(record.halfExchange, int64_t(10));
    }

    // The number goes in as an integer and comes back as the text "-3". The blank at the end of
    // the name belongs to it and must not be trimmed on the way.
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
