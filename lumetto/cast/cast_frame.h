// TCP framing of cast messages: a little-endian 16-bit length, then the message text.
#ifndef LUMETTO_CAST_CAST_FRAME_H
#define LUMETTO_CAST_CAST_FRAME_H

#include <QLoggingCategory>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class QTcpSocket;

// Each frame read or written, as debug lines; off unless turned on, e.g. by
// QT_LOGGING_RULES="lumetto.cast.frames.debug=true".
Q_DECLARE_LOGGING_CATEGORY(castFrames)

constexpr int kMaxCastFrameText = 32767;
// How long the rest of a started frame may take.
constexpr int kFrameCompleteMs = 1000;
// The longest single wait of a casting thread before it looks at its stop flag.
constexpr int kWaitSliceMs = 100;

// The frame bytes, or empty when the text is too long to frame.
std::string encodeCastFrame(const std::string& text);

// What a frame reader reads from: a connected stream.
class CastByteStream {
public:
    virtual ~CastByteStream() = default;
    virtual int64_t bytesAvailable() = 0;
    virtual int64_t read(char* data, int64_t maxSize) = 0;
    // Waits at most ms for more data; true when some came.
    virtual bool waitForData(int ms) = 0;
    virtual bool isConnected() = 0;
};

struct CastFrameRead {
    enum Status { Message, Nothing, Broken };
    Status status = Nothing;
    std::string text;
};

// One frame. With wait, first waits up to 1000 ms for data; no data is Nothing. A length of 0 or
// less, a frame not complete within 1000 ms or a stop request is Broken. The text ends at its
// first NUL. nowMs is the clock the completion wait is measured on.
CastFrameRead readCastFrame(CastByteStream& stream, bool wait, const std::function<int64_t()>& nowMs,
                            const std::atomic<bool>& stop);

// A stream over a socket of the calling thread.
class SocketByteStream : public CastByteStream {
public:
    explicit SocketByteStream(QTcpSocket* socket) : socket_(socket) {}
    int64_t bytesAvailable() override;
    int64_t read(char* data, int64_t maxSize) override;
    bool waitForData(int ms) override;
    bool isConnected() override;

private:
    QTcpSocket* socket_;
};

// Writes one frame and waits for it to leave, up to 30000 ms in slices that look at stop. False
// when the text cannot be framed, the write fails or the socket is gone.
bool writeCastFrame(QTcpSocket* socket, const std::string& text, const std::atomic<bool>& stop);

// Milliseconds of a monotonic clock.
int64_t castSteadyMs();

#endif
