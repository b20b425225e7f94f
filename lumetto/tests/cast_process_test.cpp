// Received cast messages: device lists, posted transport commands, staff settings and who may
// command, as one table of messages and what they leave behind.
#include <QtTest>

#include "cast/cast_discovery.h"
#include "cast/cast_drops.h"
#include "cast/cast_message.h"
#include "cast/cast_msg_event.h"
#include "cast/process_command.h"
#include "fake_notarix.h"
#include "views/staff_setting.h"

namespace {

// Records posted events, listener calls and redraws as text.
class Recorder : public QObject, public ProcessCommand::OnCastingListener, public ProcessCommand::OnSettingListener {
public:
    // Listener calls land here at once, posted events only when a test has them delivered, so the
    // order of lines is the order of arrival at this object, not of the messages' sending.
    QStringList log;
    // Handed out by reference through castStaffSetting(), so what the processor writes can be read
    // here after the call.
    StaffSetting staff;

    // Qt passes events of user types to customEvent. The cast is unchecked, so nothing but a
    // Cast_MsgEvent may be posted to this object.
    void customEvent(QEvent* event) override {
        auto* c = static_cast<Cast_MsgEvent*>(event);
        QString line = QString("event %1").arg(c->code);
        // Seek and sync data come with some codes only and are tested before use: a seek logs
        // "event 6 44/1500", a pause just "event 3".
        if (c->seek) line += QString(" %1/%2").arg(c->seek->deviceTime64).arg(c->seek->seekPos);
        if (c->sync)
            line += QString(" %1/%2 tempo %3 %4")
                        .arg(c->sync->deviceTime64)
                        .arg(c->sync->seekPos)
                        .arg(c->sync->tempoDelta)
                        .arg(c->sync->isPlaying ? "playing" : "paused");
        // The value is printed for these two codes alone, as in "event 1 2200 Moon" or "event 5
        // -4". A new code that carries a value must be added here to show it in the log.
        if (c->code == Cast_MsgEvent::OpenSong || c->code == Cast_MsgEvent::Tempo) line += QString(" %1").arg(c->value);
        if (!c->text1.isEmpty()) line += " " + QString::fromUtf8(c->text1);
        log << line;
    }
    void onHostListChanged() override { log << "hosts changed"; }
    void onClientListChanged() override { log << "clients changed"; }
    void onHostConnected(int) override { log << "connected"; }
    void onHostDisconnected() override { log << "disconnected"; }
    StaffSetting& castStaffSetting() override { return staff; }
    // Takes the settings as they stand at the moment of the call, so a redraw asked for before the
    // new value is stored would log the old one and fail the row.
    void redrawCastStaff() override {
        log << QString("redraw top %1 melody %2/%3 code %4 lyric %5 8va %6")
                   .arg(staff.topOctave())
                   .arg(staff.melody1())
                   .arg(staff.melody2())
                   .arg(staff.mCodeSize)
                   .arg(staff.mLyricSize)
                   .arg(staff.mUse8va8vbSign ? 1 : 0);
    }
    void setCastKeyShift(int shift) override { log << QString("key shift %1").arg(shift); }
    void setCastHostMode(int mode) override { log << QString("host mode %1").arg(mode); }
};

// A message is the prefix, its type, one tab and a JSON body. The tab separates type from body,
// and the body is not checked here, so rows can pass broken JSON.
std::string msg(const std::string& type, const std::string& body) { return castmsg::kPrefix + type + "\t" + body; }

// The state "-" stands for a device that is there and "DISCONNECTED" for one that is leaving. The
// address in the body counts when the caller gives no source address.
std::string device(const std::string& ip, bool host, const std::string& state) {
    return writeDeviceInfo({ip, host, "aa:bb", state, 7});
}

// The value travels as a JSON string even when it is a number, which lets rows send text such as
// "2x" or "1e30". Name and value are not escaped, so they must hold no quotes or backslashes.
std::string setting(const std::string& name, const std::string& value) {
    return msg("SimpleSetting", "{\"name\":\"" + name + "\",\"value\":\"" + value + "\"}");
}

}  // namespace

// QTest::addColumn and QFETCH need these types known to Qt's meta-type system. The macro has to
// stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::string)

class CastProcessTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The capo rows compare all recorded
    // transpose calls, so calls left from an earlier row would fail them.
    void init() { fakenx::reset(); }

    // Each row gives the messages, the one origin they all come from, and the complete log
    // expected. An extra line fails a row just as a missing one does.
    void messagesLeaveTheirMark_data() {
        QTest::addColumn<std::vector<std::string>>("messages");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QStringList>("log");
        // The origins are carried as int, which needs no meta-type declaration, and are cast back
        // in the test body.
        const int host = int(CastOrigin::ChosenHost);
        const int peer = int(CastOrigin::ClientConnection);
        const int datagram = int(CastOrigin::Announcement);
        using V = std::vector<std::string>;
        // The repeat changes nothing in the list, so the listener is told once and not twice.
        QTest::newRow("new device once") << V{device("10.0.0.7", false, "-"), device("10.0.0.7", false, "-")} << peer
                                         << QStringList{"clients changed"};
        QTest::newRow("a host announcement") << V{device("10.0.0.8", true, "-")} << datagram
                                             << QStringList{"hosts changed"};
        // This is the address given to setOwnAddress(). The second message still reports a change,
        // hence two lines, while for an address that is not listed the same state reports none.
        QTest::newRow("own address gone keeps the list")
            << V{device("10.0.0.1", true, "-"), device("10.0.0.1", true, "DISCONNECTED")} << datagram
            << QStringList{"hosts changed", "hosts changed"};
        QTest::newRow("unknown device gone") << V{device("10.0.0.9", true, "DISCONNECTED")} << datagram
                                             << QStringList{};
        // A peer is listed by the role its connection shows, not by the role it claims.
        QTest::newRow("a client claiming to be a host is a client") << V{device("10.0.0.7", true, "-")} << peer
                                                                    << QStringList{"clients changed"};
        // The message says it is no host, but it came over the connection to the chosen host, and
        // that decides the list.
        QTest::newRow("the chosen host is a host") << V{device("10.0.0.3", false, "-")} << host
                                                   << QStringList{"hosts changed"};
        QTest::newRow("a client announcement lists nothing") << V{device("10.0.0.8", false, "-")} << datagram
                                                             << QStringList{};
        // Only its connection's end removes a client: listed, it can be dropped.
        QTest::newRow("a connected client saying it is gone stays")
            << V{device("10.0.0.7", false, "-"), device("10.0.0.7", false, "DISCONNECTED")} << peer
            << QStringList{"clients changed"};
        // Playing posts two events, and their order matters: first the seek to 1500 with its
        // device time, then the start. Reversed, the song would start from the old position.
        QTest::newRow("play") << V{msg("Play", R"({"seek":{"deviceTime64":44,"seek_pos":1500},"isPause":false})")}
                              << host << QStringList{"event 6 44/1500", "event 2"};
        // A pause posts its event alone. The seek in the message is not passed on, although it is
        // the same as in the row above.
        QTest::newRow("pause") << V{msg("Play", R"({"seek":{"deviceTime64":44,"seek_pos":1500},"isPause":true})")}
                               << host << QStringList{"event 3"};
        // A missing seek is no reason to refuse a sync: both of its numbers are read as 0.
        QTest::newRow("sync without seek") << V{msg("SyncMidi", R"({"tempoDelta":3,"isPlaying":true})")} << host
                                           << QStringList{"event 0 0/0 tempo 3 playing"};
        // One event for each message, in the order received. The composer is not in the log
        // because the recorder prints only the first text.
        QTest::newRow("open, tempo, stop, seek")
            << V{msg("OpenMidi", R"({"SongNo":2200,"SongTitle":"Moon","SongComposer":"C"})"),
                 msg("Tempo", R"({"tempoDelta":-4})"), msg("Stop", R"({"stayLoby":true})"),
                 msg("Seek", R"({"deviceTime64":9,"seek_pos":100})")}
            << host << QStringList{"event 1 2200 Moon", "event 5 -4", "event 4", "event 6 9/100"};
        // These two reach the listeners by direct calls, not by posted events, so their log lines
        // carry no event code.
        QTest::newRow("host mode and connection") << V{msg("HostMode", R"({"mode":3})"), msg("Connection", R"({"isConnect":false})")}
                                                  << host << QStringList{"host mode 3", "disconnected"};
        // The test body starts the octave at -1. The other numbers in the line are the settings'
        // own defaults: melody 0/1, code 2, lyric 5 and no octave sign.
        QTest::newRow("octave steps up from -1") << V{setting("mTopOctave", "2")} << host
                                                 << QStringList{"redraw top 2 melody 0/1 code 2 lyric 5 8va 0"};
        // The highest int ends at 7. Without a bound, the steps from -1 would run on for some two
        // thousand million rounds.
        QTest::newRow("octave steps are bounded") << V{setting("mTopOctave", "2147483647")} << host
                                                  << QStringList{"redraw top 7 melody 0/1 code 2 lyric 5 8va 0"};
        // The message counts one higher than the setting: 3 is stored as 2. The default is 1, so
        // an ignored message would show as 0/1.
        QTest::newRow("second melody is one less") << V{setting("mMelody2", "3")} << host
                                                   << QStringList{"redraw top -1 melody 0/2 code 2 lyric 5 8va 0"};
        // 7.9 becomes 7, not 8. The second line still shows code 7, as each setting message
        // changes its own field and then redraws. The blank at the end of the lyric key is part of
        // the key.
        QTest::newRow("sizes truncate") << V{setting("mCodeSize", "7.9"), setting("mLyricSize ", "3")} << host
                                        << QStringList{"redraw top -1 melody 0/1 code 7 lyric 5 8va 0",
                                                       "redraw top -1 melody 0/1 code 7 lyric 3 8va 0"};
        // The 2 comes after a 1 so that it has something to undo: any value but 1 must clear the
        // sign, not leave it as it was.
        QTest::newRow("octave signs only for 1") << V{setting("mUse8va8vbSign", "1"), setting("mUse8va8vbSign", "2")}
                                                 << host
                                                 << QStringList{"redraw top -1 melody 0/1 code 2 lyric 5 8va 1",
                                                                "redraw top -1 melody 0/1 code 2 lyric 5 8va 0"};
        // Without the blank the key matches no setting, so there is neither a change nor a redraw.
        QTest::newRow("lyric size key needs its blank") << V{setting("mLyricSize", "3")} << host << QStringList{};
        // The number is read from the leading digits, so "2x" gives 2. The shift goes to its own
        // listener call, and the rhythm setting leaves no line at all.
        QTest::newRow("key shift, no redraw") << V{setting("mKeyShift", "2x"), setting("mRhythm", "1")} << host
                                              << QStringList{"key shift 2"};
        // Text for a number, an array for a number, cut-off JSON and a message without a tab. They
        // come from the chosen host, so it is their content and not their origin that gets them
        // refused.
        QTest::newRow("refused member types") << V{msg("OpenMidi", R"({"SongNo":"abc"})"), msg("Tempo", R"({"tempoDelta":[1]})"),
                                                   msg("Play", "{\"seek\":"), "no tab at all"}
                                              << host << QStringList{};
        // The host may send all three of these kinds, so the empty log is due to the origin alone.
        QTest::newRow("a client connection cannot command")
            << V{msg("Play", R"({"isPause":false})"), msg("HostMode", R"({"mode":1})"), setting("mCodeSize", "9")} << peer
            << QStringList{};
        QTest::newRow("a datagram cannot command") << V{msg("Play", R"({"isPause":false})")} << datagram
                                                   << QStringList{};
    }
    // The same steps serve each row: a fresh recorder and processor, the messages in order, then
    // one delivery of the posted events before the log is compared.
    void messagesLeaveTheirMark() {
        QFETCH(std::vector<std::string>, messages);
        QFETCH(int, origin);
        QFETCH(QStringList, log);
        Recorder recorder;
        // Set here so that rows which do not touch the octave show "top -1" and the stepping rows
        // have a known start.
        recorder.staff.mTopOctave = -1;
        ProcessCommand processor;
        processor.setOwnAddress("10.0.0.1");
        // One recorder takes all three parts, so events, list changes and setting calls share a
        // single log.
        processor.registerListeners(&recorder, &recorder, &recorder);
        // The empty source makes the processor take a device's address from the message itself.
        for (const std::string& text : messages) processor.onCommandReceive(text, std::string(), CastOrigin(origin));
        // No event loop runs in this test, so posted events wait until this call. Without it the
        // log would hold the direct calls only.
        QCoreApplication::sendPostedEvents(&recorder);
        QCOMPARE(recorder.log, log);
    }

    void sourceNamesTheDeviceAndDisconnectRemovesIt() {
        Recorder recorder;
        ProcessCommand processor;
        processor.registerListeners(&recorder, &recorder, &recorder);
        processor.onCommandReceive(device("1.2.3.4", false, "-"), "10.0.0.5", CastOrigin::ClientConnection);
        processor.onCommandReceive(device("1.2.3.4", false, "-"), "10.0.0.6", CastOrigin::ClientConnection);
        QCOMPARE(processor.clientList().size(), size_t(2));
        QCOMPARE(processor.clientList()[0].ip, std::string("10.0.0.5"));
        // Calling the list directly removes a client, which the same state in a client's message
        // does not. The name "x" differs from the stored "aa:bb", so the address alone finds the
        // entry.
        processor.updateDeviceList({"10.0.0.5", false, "x", "DISCONNECTED", 0}, false);
        QCOMPARE(processor.clientList().size(), size_t(1));
        QCOMPARE(processor.clientList()[0].ip, std::string("10.0.0.6"));
        QVERIFY(processor.hostList().empty());
    }

    // "mCapo" reaches the engine as 12 - capo: an extreme value must not overflow on the way.
    void capoValuesAreHeldToTheFrets_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("capo");
        QTest::addColumn<QStringList>("engine");
        // 12 - 3 = 9 is what the engine gets, while the setting keeps the fret itself.
        QTest::newRow("fret 3") << "3" << 3 << QStringList{"NX_SetCapoTranspose(9)"};
        // Subtracted as it is, 12 - (-2147483648) would overflow an int. The value is first held
        // to 0, and for fret 0 no transpose call is made.
        QTest::newRow("lowest int") << "-2147483648" << 0 << QStringList{};
        // This text does not even fit an int, so the bound must also hold for what the text is
        // read into.
        QTest::newRow("past the lowest int") << "-99999999999999" << 0 << QStringList{};
        QTest::newRow("highest int") << "2147483647" << 11 << QStringList{"NX_SetCapoTranspose(1)"};
        // Fret 12 is one past the last: it is held to 11, which gives 12 - 11 = 1 and not 0.
        QTest::newRow("fret 12") << "12" << 11 << QStringList{"NX_SetCapoTranspose(1)"};
    }
    void capoValuesAreHeldToTheFrets() {
        QFETCH(QString, value);
        QFETCH(int, capo);
        QFETCH(QStringList, engine);
        Recorder recorder;
        ProcessCommand processor;
        processor.registerListeners(&recorder, &recorder, &recorder);
        processor.onCommandReceive(setting("mCapo", value.toStdString()), std::string(), CastOrigin::ChosenHost);
        QCOMPARE(recorder.staff.mCapo, capo);
        QStringList calls;
        // Only calls that begin with this name are compared, since rfind() from position 0 matches
        // at the start alone. Other engine calls may come and go without failing the test.
        for (const std::string& call : fakenx::state().calls)
            if (call.rfind("NX_SetCapoTranspose", 0) == 0) calls << QString::fromStdString(call);
        QCOMPARE(calls, engine);
    }

    // A host's values are held to the ranges the pages offer before they are used or kept: the
    // settings the client writes hold only what its pages show.
    void hostValuesAreHeldToTheOfferedRanges_data() {
        // The field is either a name in the map built by the test body or a key in the written
        // "staff" object. Each row checks one field.
        QTest::addColumn<std::string>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("held");
        QTest::newRow("spacing past the top") << setting("mStaffStyle", "2147483647") << "StaffStyle" << 1;
        QTest::newRow("spacing below") << setting("mStaffStyle", "-2147483648") << "StaffStyle" << 0;
        QTest::newRow("bar numbers past the top") << setting("mPartNoType", "2147483647") << "PartNoType" << 2;
        QTest::newRow("bar numbers below") << setting("mPartNoType", "-5") << "PartNoType" << 1;
        // 1e30 is far outside an int, and converting such a double directly is undefined in C++.
        // The limit has to be applied before the conversion.
        QTest::newRow("chord size") << setting("mCodeSize", "1e30") << "CodeSize" << 10;
        QTest::newRow("lyric size") << setting("mLyricSize ", "-1e30") << "LyricSize" << 0;
        QTest::newRow("capo") << setting("mCapo", "99") << "capo" << 11;
        QTest::newRow("first melody") << setting("mMelody1", "2147483647") << "melody1" << 1;
        QTest::newRow("second melody past the top") << setting("mMelody2", "2147483647") << "melody2" << 5;
        // Taking one from the lowest int would overflow, so the bound comes in before the step
        // down. The result, -1, is below the first melody's lowest value of 0.
        QTest::newRow("second melody below") << setting("mMelody2", "-2147483648") << "melody2" << -1;
        QTest::newRow("upper saxophone") << setting("mTopSaxophone", "2147483647") << "topSax" << 2;
        QTest::newRow("lower saxophone") << setting("mBottomSaxophone", "-3") << "bottomSax" << 0;
        // The same limits hold when the values arrive together as JSON numbers instead of one by
        // one as text. The message is shared by two rows because a row checks a single field.
        const std::string sync =
            msg("SyncSetting", R"({"mLyricColor":0,"mTickColor":0,"mMelody1":-2147483648,"mMelody2":2147483647})");
        QTest::newRow("synced first melody") << sync << "melody1" << 0;
        QTest::newRow("synced second melody") << sync << "melody2" << 5;
    }
    void hostValuesAreHeldToTheOfferedRanges() {
        QFETCH(std::string, message);
        QFETCH(QString, field);
        QFETCH(int, held);
        Recorder recorder;
        // Both start at 1, so the expected 2 and 0 differ from the start and an ignored message
        // cannot pass.
        recorder.staff.mTopSaxophone = 1;
        recorder.staff.mBottomSaxophone = 1;
        ProcessCommand processor;
        processor.registerListeners(&recorder, &recorder, &recorder);
        processor.onCommandReceive(message, std::string(), CastOrigin::ChosenHost);
        const StaffSetting& staff = recorder.staff;
        const QMap<QString, int> fields{{"capo", staff.mCapo},           {"melody1", staff.melody1()},
                                        {"melody2", staff.melody2()},    {"topSax", staff.mTopSaxophone},
                                        {"bottomSax", staff.mBottomSaxophone}};
        // Fields not in the map are read from the JSON the settings write, which shows the value
        // that would be kept. A missing key gives -99, a number no row expects, so a misspelt
        // field fails.
        QJsonObject file;
        staff.writeJson(file);
        const int found = fields.contains(field) ? fields.value(field) : file.value("staff").toObject().value(field).toInt(-99);
        QCOMPARE(found, held);
    }

    // One datagram of nested arrays used to end the program; now it is dropped and counted.
    void deepMessagesAreDroppedAndCounted() {
        Recorder recorder;
        ProcessCommand processor;
        processor.registerListeners(&recorder, &recorder, &recorder);
        // The count belongs to the whole program and may already be above zero from other tests,
        // so only the difference is compared.
        const uint64_t before = droppedCastMessages();
        std::string deep = castmsg::kPrefix + "HostMode\t";
        for (int i = 0; i < 2000; ++i) deep += "[";
        // Each origin is tried because the message must be dropped before anything depends on who
        // sent it. That makes three drops.
        for (const CastOrigin origin : {CastOrigin::Announcement, CastOrigin::ClientConnection, CastOrigin::ChosenHost})
            processor.onCommandReceive(deep, std::string(), origin);
        // The fourth drop is well-formed JSON with a tempo out of range. Unlike a staff setting,
        // it is not held to a limit: the whole message goes, and no event is posted.
        processor.onCommandReceive(msg("Tempo", R"({"tempoDelta":2147483647})"), std::string(), CastOrigin::ChosenHost);
        QCoreApplication::sendPostedEvents(&recorder);
        QCOMPARE(recorder.log, QStringList{});
        QCOMPARE(droppedCastMessages() - before, uint64_t(4));
    }

    // Announcements from ever new addresses fill the list up to its bound and no further.
    void deviceListsHaveABound() {
        Recorder recorder;
        ProcessCommand processor;
        processor.registerListeners(&recorder, &recorder, &recorder);
        // The last ten addresses find the list full. The devices already there were heard just
        // now, so they stay, and the last entry is number kMaxCastDevices - 1.
        for (int i = 0; i < int(kMaxCastDevices) + 10; ++i)
            processor.onCommandReceive(writeDeviceInfo({"x", true, std::string(5000, 'n'), "-", 1}),
                                       "10.9.0." + std::to_string(i), CastOrigin::Announcement);
        QCOMPARE(processor.hostList().size(), kMaxCastDevices);
        QCOMPARE(processor.hostList().back().ip, "10.9.0." + std::to_string(kMaxCastDevices - 1));
        // Of the 5000 characters in the name 64 are kept, so the size of an entry is bounded as
        // well as their number.
        QCOMPARE(processor.hostList().front().name.size(), size_t(64));
        // A listed device that leaves makes room for the next.
        processor.updateDeviceList({"10.9.0.0", true, "n", "DISCONNECTED", 0}, true);
        processor.onCommandReceive(device("10.9.1.1", true, "-"), std::string(), CastOrigin::Announcement);
        QCOMPARE(processor.hostList().back().ip, std::string("10.9.1.1"));
    }

    // Forty strangers announce once and fall silent: the host that keeps announcing gets a place
    // once one of them has been quiet, and they all leave when their time is up.
    void silentStrangersGiveWayToAnAnnouncingHost() {
        Recorder recorder;
        ProcessCommand processor;
        int64_t now = 0;
        // The clock reads the local variable by reference, so setting now moves the processor's
        // time and no test has to wait.
        processor.setClock([&now] { return now; });
        processor.registerListeners(&recorder, &recorder, &recorder);
        const auto announce = [&](const std::string& ip) {
            processor.onCommandReceive(device(ip, true, "-"), ip, CastOrigin::Announcement);
        };
        const auto listed = [&](const std::string& ip) {
            for (const CastDeviceRecord& record : processor.hostList())
                if (record.ip == ip) return true;
            return false;
        };
        for (int i = 0; i < 40; ++i) announce("10.8.0." + std::to_string(i));
        QCOMPARE(processor.hostList().size(), kMaxCastDevices);
        // The limit itself is included: a stranger heard at 0 is not yet quiet when now equals
        // kCastDeviceQuietMs. The host is refused on each of these rounds.
        for (now = 0; now <= kCastDeviceQuietMs; now += kAnnouncePeriodMs) {
            announce("10.0.0.2");
            QVERIFY2(!listed("10.0.0.2"), "strangers heard lately keep their places");
        }
        // The loop left now at the first announcing time past the limit, so the strangers count as
        // quiet and this announcement gets a place.
        announce("10.0.0.2");
        QVERIFY(listed("10.0.0.2"));
        // All strangers were last heard at 0, and the first in the list gives way. One leaves for
        // one that comes, so the size stays the same.
        QVERIFY(!listed("10.8.0.0"));
        QCOMPARE(processor.hostList().size(), kMaxCastDevices);
        // A crowd of new strangers takes the quiet ones' places but cannot push out the host.
        const int64_t crowdAt = ++now;
        // The host holds one of 32 places and was heard a millisecond ago. The crowd's numbers 0
        // to 30 take the other 31, and from number 31 on there is no quiet entry left to replace.
        for (int i = 0; i < 40; ++i) announce("10.8.1." + std::to_string(i));
        QVERIFY(listed("10.0.0.2"));
        QVERIFY(listed("10.8.1.30"));
        QVERIFY(!listed("10.8.1.31"));

        // The strangers fall silent, the host keeps announcing.
        now = crowdAt + kCastDeviceExpiryMs;
        // Only the host is heard at this time. The log is cleared after it, so that what follows
        // shows the effect of expireDevices() alone.
        announce("10.0.0.2");
        recorder.log.clear();
        // The crowd's age is now exactly kCastDeviceExpiryMs, which is still allowed: nobody
        // leaves and no change is reported.
        processor.expireDevices();
        QCOMPARE(processor.hostList().size(), kMaxCastDevices);
        QCOMPARE(recorder.log, QStringList{});
        now += 1;
        // One millisecond later all 31 strangers go in one call, and the listener is told once,
        // not once for each.
        processor.expireDevices();
        QCOMPARE(processor.hostList().size(), size_t(1));
        QCOMPARE(processor.hostList()[0].ip, std::string("10.0.0.2"));
        QCOMPARE(recorder.log, QStringList{"hosts changed"});
    }

    // Anyone can send a datagram from any address: word that a host is gone counts only once the
    // host itself has gone quiet, and never for the host this device is connected to.
    void goneCountsOnlyForAQuietHost_data() {
        QTest::addColumn<int>("goneAt");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("listed");
        QTest::newRow("still announcing") << 1000 << false << true;
        // The limit is still within the allowed time, so the word is ignored here and counts one
        // millisecond later.
        QTest::newRow("at the quiet limit") << int(kCastDeviceQuietMs) << false << true;
        QTest::newRow("quiet") << int(kCastDeviceQuietMs) + 1 << false << false;
        QTest::newRow("quiet but connected") << int(kCastDeviceQuietMs) + 1 << true << true;
    }
    void goneCountsOnlyForAQuietHost() {
        QFETCH(int, goneAt);
        QFETCH(bool, connected);
        QFETCH(bool, listed);
        Recorder recorder;
        ProcessCommand processor;
        int64_t now = 0;
        processor.setClock([&now] { return now; });
        processor.registerListeners(&recorder, &recorder, &recorder);
        // Set before the first announcement, so the host is known as the connected one when word
        // comes that it is gone.
        if (connected) processor.setConnectedHost("10.0.0.2");
        // Heard at time 0, which makes goneAt the length of the host's silence.
        processor.onCommandReceive(device("10.0.0.2", true, "-"), "10.0.0.2", CastOrigin::Announcement);
        now = goneAt;
        processor.onCommandReceive(device("10.0.0.2", true, "DISCONNECTED"), "10.0.0.2", CastOrigin::Announcement);
        QCOMPARE(processor.hostList().size(), size_t(listed ? 1 : 0));
        // The connected host outlasts its silence; the rest expire.
        now = 10 * kCastDeviceExpiryMs;
        processor.expireDevices();
        QCOMPARE(processor.hostList().size(), size_t(connected ? 1 : 0));
    }

    // The listeners have to be registered before messages are handed in: this host announcement
    // comes too early and is not kept for later.
    void nothingHappensBeforeRegistration() {
        Recorder recorder;
        ProcessCommand processor;
        processor.onCommandReceive(device("10.0.0.7", true, "-"), std::string());
        QVERIFY(processor.hostList().empty());
    }
};

// Posting and delivering events needs just a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(CastProcessTest)
#include "cast_process_test.moc"
