// TCP frames of cast messages over a scripted stream with its own clock, and the clock offset.
#include <QtTest>

#include <cstring>
#include <vector>

#include "cast/cast_clock.h"
#include "cast/cast_frame.h"

namespace {

// Bytes that arrive at given times of a fake clock; waiting moves the clock.
class ScriptedStream : public CastByteStream {
public:
    // A piece of the script: its bytes become readable once the fake clock, in milliseconds,
    // reaches the given time.
    struct Chunk {
        int64_t at;
        std::string bytes;
    };
    explicit ScriptedStream(std::vector<Chunk> chunks) : chunks_(std::move(chunks)) {}
    // Public because the test hands it to readCastFrame() as the clock. Only waitForData()
    // advances it, so time-outs run without real delay.
    int64_t now = 0;
    int waits = 0;

    int64_t bytesAvailable() override { return static_cast<int64_t>(arrived().size()); }
    // Does not wait: it hands over what has arrived, at most maxSize bytes, and returns 0 when
    // there is nothing. Moving consumed_ on keeps the same bytes from being delivered twice.
    int64_t read(char* data, int64_t maxSize) override {
        const std::string have = arrived();
        const auto n = std::min<int64_t>(maxSize, static_cast<int64_t>(have.size()));
        std::memcpy(data, have.data(), static_cast<size_t>(n));
        consumed_ += static_cast<size_t>(n);
        return n;
    }
    // Jumps to the next chunk's time or to the end of the wait, whichever is earlier, and tells
    // whether bytes were added. With a chunk at 50, a wait of 100 from 0 stops at 50 and returns
    // true; a wait of 20 stops at 20 and returns false.
    bool waitForData(int ms) override {
        ++waits;
        const size_t before = arrived().size();
        int64_t next = now + ms;
        for (const Chunk& c : chunks_)
            if (c.at > now && c.at < next) next = c.at;
        now = next;
        return arrived().size() > before;
    }
    // The peer never hangs up, so a Broken result comes from the length, a time-out or the stop
    // flag, not from a lost connection.
    bool isConnected() override { return true; }

private:
    // Joins the chunks due by now in script order and drops what was already read. The start is
    // capped because substr() throws when it lies past the end.
    std::string arrived() const {
        std::string all;
        for (const Chunk& c : chunks_)
            if (c.at <= now) all += c.bytes;
        return all.substr(std::min(consumed_, all.size()));
    }
    std::vector<Chunk> chunks_;
    size_t consumed_ = 0;
};

// Low byte first: 300 is 0x012C and gives the bytes 2C 01.
std::string header(int length) {
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF)};
}

}  // namespace

class CastFramingTest : public QObject {
    Q_OBJECT
private slots:
    // The two length bytes count only the text, so 300 characters make 302 bytes. The largest
    // length is 32767, the top of a signed 16-bit number; one more yields an empty frame instead
    // of a wrapped length.
    void lengthIsLittleEndianAndBounded() {
        const std::string frame = encodeCastFrame(std::string(300, 'x'));
        QCOMPARE(frame.size(), size_t(302));
        QCOMPARE(static_cast<unsigned char>(frame[0]), 0x2C);
        QCOMPARE(static_cast<unsigned char>(frame[1]), 0x01);
        QCOMPARE(encodeCastFrame(std::string(32767, 'x')).size(), size_t(32769));
        QVERIFY(encodeCastFrame(std::string(32768, 'x')).empty());
    }

    // case_ is the index into the scripts of the test function, so rows and scripts must be kept
    // in the same order.
    void framesAreReadWholeOrNotAtAll_data() {
        QTest::addColumn<int>("case_");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 0 << int(CastFrameRead::Message) << "hello";
        QTest::newRow("split 50 ms apart") << 1 << int(CastFrameRead::Message) << "hello";
        QTest::newRow("length 0") << 2 << int(CastFrameRead::Broken) << "";
        QTest::newRow("length -1") << 3 << int(CastFrameRead::Broken) << "";
        QTest::newRow("32767 announced, 10 sent") << 4 << int(CastFrameRead::Broken) << "";
        QTest::newRow("nothing within the wait") << 5 << int(CastFrameRead::Nothing) << "";
        QTest::newRow("text ends at NUL") << 6 << int(CastFrameRead::Message) << "ab";
        QTest::newRow("header split") << 7 << int(CastFrameRead::Message) << "hello";
    }
    void framesAreReadWholeOrNotAtAll() {
        QFETCH(int, case_);
        QFETCH(int, status);
        QFETCH(QString, text);
        // "\xFF\xFF" is kept apart from "abc" because a hex escape would swallow those letters as
        // further digits. The text with a NUL needs its explicit length of 5, or it would end
        // after "ab".
        const std::vector<std::vector<ScriptedStream::Chunk>> scripts = {
            {{0, header(5) + "hello"}},
            {{0, header(5) + "he"}, {50, "llo"}},
            {{0, header(0) + "abc"}},
            {{0, "\xFF\xFF" + std::string("abc")}},
            {{0, header(32767) + std::string(10, 'x')}},
            {},
            {{0, header(5) + std::string("ab\0cd", 5)}},
            {{0, header(5).substr(0, 1)}, {30, header(5).substr(1) + "hello"}},
        };
        ScriptedStream stream(scripts[static_cast<size_t>(case_)]);
        std::atomic<bool> stop{false};
        // The clock is passed in as a function, so the reader measures its limits on the same time
        // that waitForData() moves.
        const CastFrameRead read = readCastFrame(stream, true, [&] { return stream.now; }, stop);
        QCOMPARE(int(read.status), status);
        QCOMPARE(QString::fromStdString(read.text), text);
        // Every wait is a short slice and the whole read stays within its bounds.
        QVERIFY(stream.now <= 2 * kFrameCompleteMs);
        // The extra 4 leaves room for waits that an arriving chunk cuts short.
        QVERIFY(stream.waits <= 2 * kFrameCompleteMs / kWaitSliceMs + 4);
    }

    // With the flag already set an empty stream reads as Broken; without it the same stream gives
    // Nothing.
    void stopEndsAWait() {
        ScriptedStream stream({});
        std::atomic<bool> stop{true};
        QCOMPARE(int(readCastFrame(stream, true, [&] { return stream.now; }, stop).status), int(CastFrameRead::Broken));
    }

    // Sent at 1000 and answered at 1200, the exchange has its middle at 1100, so a host reading of
    // 50000 gives the offset 48900.
    void clockOffsetIsTheHostMinusTheMiddleOfTheExchange() {
        CastClockRecord record;
        record.compute(1000, 50000, 1200);
        QCOMPARE(record.offset, int64_t(48900));
        QCOMPARE(record.halfExchange, int64_t(100));
        // Clock readings are in tenths of a millisecond. Host time 53000 is 4100 on the local
        // clock; at 5000, 900 units or 90 ms have passed, so 1500 becomes 1590. The two results
        // after it would be -500 and -510 and are held at 0.
        QCOMPARE(hostPositionAt(53000, 1500, record.offset, 5000), 1590);
        QCOMPARE(hostPositionAt(53000, -500, record.offset, 4100), 0);
        QCOMPARE(hostPositionAt(60000, 100, record.offset, 5000), 0);
    }
};

QTEST_GUILESS_MAIN(CastFramingTest)
#include "cast_framing_test.moc"
