/*
 * Runs arbitrary bytes through the cast message code twice, first as one text and then as a stream
 * of frames, and aborts when a result breaks a rule. Both passes end in ReadMessage, which parses
 * a text, picks the reader by the message type and checks the numbers that come out. For several
 * types it also writes the result, parses that again and compares the two. The frame pass feeds
 * readCastFrame from a memory-backed stream and a counting clock, so it needs neither a socket nor
 * real time. No state is kept from one input to the next.
 */
#include "tests/fuzz/cast_message_entry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cast/cast_clock.h"
#include "cast/cast_frame.h"
#include "cast/cast_message.h"

namespace {

// Aborting, rather than returning an error, turns a broken rule into a crash that a fuzzer or
// replay run notices; the text on stderr tells which rule it was.
void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "cast fuzz invariant broken: %s\n", what);
    std::abort();
}

// The bytes a connection delivers, all there at once, then closed.
class MemoryStream : public CastByteStream {
public:
    // Keeps only the pointer, so the bytes must outlive the stream.
    MemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int64_t bytesAvailable() override { return static_cast<int64_t>(size_ - at_); }
    int64_t read(char* out, int64_t maxSize) override {
        // A negative maxSize is raised to 0 before the cast, as it would otherwise turn into a
        // huge size_t. The result is also capped by the bytes left, so at_ never passes size_.
        const size_t n = std::min(size_ - at_, static_cast<size_t>(std::max<int64_t>(maxSize, 0)));
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return static_cast<int64_t>(n);
    }
    // No further bytes can arrive, so waiting reports failure at once instead of blocking.
    bool waitForData(int) override { return false; }
    bool isConnected() override { return false; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void CheckClock(int64_t reading) { Check(reading >= 0 && reading <= kMaxCastClock, "clock reading in range"); }
// The value -1 is allowed below the normal range, so code that uses a position has to expect it.
void CheckPosition(int position) { Check(position >= -1 && position <= kMaxCastPosition, "position in range"); }

// The text's message, read as its type says; numbers written back read the same.
void ReadMessage(const std::string& text) {
    Json::Value body;
    const std::string type = parseCastMessage(text, &body);
    // An empty type means the text was not accepted as a message, which is a normal outcome for
    // random input and no broken rule.
    if (type.empty()) return;
    Json::Value again;
    if (type == castmsg::kDeviceInfo) {
        if (const auto info = readDeviceInfo(body)) {
            CheckClock(info->time64);
            Check(parseCastMessage(writeDeviceInfo(*info), &again) == castmsg::kDeviceInfo, "device info written");
            const auto back = readDeviceInfo(again);
            // Texts are not compared: the writer spells bytes that are not UTF-8 differently.
            Check(back && back->time64 == info->time64 && back->isHost == info->isHost, "device info read back");
        }
    } else if (type == castmsg::kSeek || type == castmsg::kPlay) {
        const auto seek = type == castmsg::kSeek ? readSeek(body) : readPlay(body);
        if (seek) {
            CheckClock(seek->deviceTime64);
            CheckPosition(seek->seekPos);
            // Derives the clock offset from the input, so that it varies between inputs without
            // extra bytes. A text of 10 bytes with device time 1000 gives 79190 - 1000 = 78190.
            const int64_t offset = static_cast<int64_t>(text.size()) * 7919 - seek->deviceTime64;
            const int now = hostPositionAt(seek->deviceTime64, seek->seekPos, offset, castClockNow());
            // The current clock goes into the position, so its exact value differs between runs
            // and just its sign is checked.
            Check(now >= 0, "host position not negative");
            parseCastMessage(writePlay(*seek), &again);
            // A seek is written and read back as a play message too, since both readers give the
            // same kind of result.
            const auto back = readPlay(again);
            Check(back && back->deviceTime64 == seek->deviceTime64 && back->seekPos == seek->seekPos,
                  "position read back");
        }
    } else if (type == castmsg::kSyncMidi) {
        if (const auto sync = readSyncMidi(body, 1)) {
            CheckClock(sync->deviceTime64);
            CheckPosition(sync->seekPos);
            Check(std::abs(sync->tempoDelta) <= kMaxCastTempoDelta, "tempo in range");
            parseCastMessage(writeSyncMidi(*sync), &again);
            const auto back = readSyncMidi(again, 1);
            // The device time is range-checked above but left out of this comparison.
            Check(back && back->seekPos == sync->seekPos && back->tempoDelta == sync->tempoDelta &&
                      back->isPlaying == sync->isPlaying,
                  "sync read back");
        }
    } else if (type == castmsg::kTempo) {
        if (const auto delta = readTempo(body)) Check(std::abs(*delta) <= kMaxCastTempoDelta, "tempo in range");
    } else if (type == castmsg::kOpenMidi) {
        if (const auto open = readOpenMidi(body)) {
            parseCastMessage(writeOpenMidi(*open), &again);
            const auto back = readOpenMidi(again);
            Check(back && back->songNo == open->songNo, "song read back");
        }
    } else if (type == castmsg::kSyncSetting) {
        if (const auto setting = readSyncSetting(body)) {
            // Swapping red and blue twice must give back the same colour, whatever value was read.
            Check(swapRedBlue(swapRedBlue(setting->lyricColor)) == setting->lyricColor, "colour swap undone");
        }
    } else if (type == castmsg::kSimpleSetting) {
        (void)readSimpleSetting(body);
    } else if (type == castmsg::kHostMode) {
        (void)readHostMode(body);
    } else if (type == castmsg::kConnection) {
        (void)readConnection(body);
    }
}

}  // namespace

int FuzzCastMessage(const uint8_t* data, size_t size) {
    // As a datagram: the text up to the first NUL.
    const char* text = reinterpret_cast<const char*>(data);
    // strnlen stops at size, so the input needs no terminating NUL.
    ReadMessage(std::string(text, strnlen(text, size)));
    // As a connection: frame after frame until one is broken or the bytes end.
    MemoryStream stream(data, size);
    // Stays false for the whole run, so reading ends through the frame status alone.
    const std::atomic<bool> stop{false};
    int64_t clock = 0;
    for (;;) {
        // The clock goes up by one per call, which keeps time moving for the reader yet the same
        // on each replay of an input.
        const CastFrameRead read = readCastFrame(stream, false, [&clock] { return clock++; }, stop);
        if (read.status != CastFrameRead::Message) break;
        Check(read.text.size() <= static_cast<size_t>(kMaxCastFrameText), "frame length");
        ReadMessage(read.text);
    }
    return 0;
}
