/*
 * Turns message texts into length-prefixed frames and back. The reader works on a CastByteStream
 * and a clock passed in, so it needs no socket itself; SocketByteStream adapts a QTcpSocket to it,
 * while the writer uses the socket directly. Waits are cut into slices of at most kWaitSliceMs so
 * that a stop request is noticed soon. After a Broken read the stream may stand in the middle of a
 * frame, so reading cannot simply go on from there.
 */
#include "cast/cast_frame.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(castFrames, "lumetto.cast.frames", QtInfoMsg)

namespace {

constexpr int kWriteWaitMs = 30000;

// Waits until need bytes are available, at most kFrameCompleteMs from now.
bool waitForBytes(CastByteStream& stream, int64_t need, const std::function<int64_t()>& nowMs,
                  const std::atomic<bool>& stop) {
    const int64_t deadline = nowMs() + kFrameCompleteMs;
    while (stream.bytesAvailable() < need) {
        if (stop.load()) return false;
        const int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        // A lost connection ends the wait early, but bytes that came before it still count, so a
        // complete last frame can be read.
        if (!stream.waitForData(static_cast<int>(std::min<int64_t>(left, kWaitSliceMs))) && !stream.isConnected())
            return stream.bytesAvailable() >= need;
    }
    return true;
}

}  // namespace

int64_t castSteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string encodeCastFrame(const std::string& text) {
    if (text.size() > static_cast<size_t>(kMaxCastFrameText)) return std::string();
    const auto length = static_cast<uint16_t>(text.size());
    std::string frame;
    frame.reserve(text.size() + 2);
    // Low byte first: a text of 300 bytes (0x012C) starts with 0x2C, 0x01.
    frame.push_back(static_cast<char>(length & 0xFF));
    frame.push_back(static_cast<char>(length >> 8));
    frame += text;
    return frame;
}

CastFrameRead readCastFrame(CastByteStream& stream, bool wait, const std::function<int64_t()>& nowMs,
                            const std::atomic<bool>& stop) {
    CastFrameRead result;
    if (wait && stream.bytesAvailable() == 0) {
        const int64_t deadline = nowMs() + kFrameCompleteMs;
        while (stream.bytesAvailable() == 0 && !stop.load()) {
            const int64_t left = deadline - nowMs();
            if (left <= 0) break;
            if (!stream.waitForData(static_cast<int>(std::min<int64_t>(left, kWaitSliceMs))) && !stream.isConnected())
                break;
        }
    }
    // A stop wins over data that has already arrived.
    if (stop.load()) {
        result.status = CastFrameRead::Broken;
        return result;
    }
    if (stream.bytesAvailable() == 0) {
        result.status = stream.isConnected() ? CastFrameRead::Nothing : CastFrameRead::Broken;
        return result;
    }
    result.status = CastFrameRead::Broken;
    // Each waitForBytes call sets its own deadline, so the header and the body get
    // kFrameCompleteMs each.
    if (!waitForBytes(stream, 2, nowMs, stop)) return result;
    unsigned char header[2];
    if (stream.read(reinterpret_cast<char*>(header), 2) != 2) return result;
    // Read as signed: lengths from 0x8000 up turn negative and are refused below, so a header can
    // ask for at most 32767 bytes, the limit encodeCastFrame keeps. The bytes FF FF give -1.
    const auto length = static_cast<int16_t>(static_cast<uint16_t>(header[0] | (header[1] << 8)));
    if (length <= 0) return result;
    if (!waitForBytes(stream, length, nowMs, stop)) return result;
    std::string body(static_cast<size_t>(length), '\0');
    if (stream.read(body.data(), length) != length) return result;
    body.resize(std::strlen(body.c_str()));
    result.status = CastFrameRead::Message;
    result.text = std::move(body);
    return result;
}

int64_t SocketByteStream::bytesAvailable() { return socket_->bytesAvailable(); }

int64_t SocketByteStream::read(char* data, int64_t maxSize) { return socket_->read(data, maxSize); }

bool SocketByteStream::waitForData(int ms) { return socket_->waitForReadyRead(ms); }

bool SocketByteStream::isConnected() { return socket_->state() == QAbstractSocket::ConnectedState; }

bool writeCastFrame(QTcpSocket* socket, const std::string& text, const std::atomic<bool>& stop) {
    const std::string frame = encodeCastFrame(text);
    if (frame.empty()) {
        qWarning() << "cast: message of" << text.size() << "bytes not sent";
        return false;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) return false;
    if (socket->write(frame.data(), static_cast<qint64>(frame.size())) != static_cast<qint64>(frame.size()))
        return false;
    // Counts slices, not clock time: at most 300 rounds, each of up to 100 ms, so a round that
    // ends early still uses up a full slice.
    for (int waited = 0; socket->bytesToWrite() > 0 && waited < kWriteWaitMs; waited += kWaitSliceMs) {
        if (stop.load() || socket->state() != QAbstractSocket::ConnectedState) return false;
        socket->waitForBytesWritten(kWaitSliceMs);
    }
    qCDebug(castFrames).noquote() << "WRITE:::::::::" << QString::fromStdString(text);
    // False here means the time ran out with bytes still queued; part of the frame may already
    // have left.
    return socket->bytesToWrite() == 0;
}
