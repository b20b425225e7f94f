/*
 * Records the output without making the audio thread wait for the disk. Push copies frames into a
 * ring, and a writer thread drains it into a WAV or MP3 file chosen by the path's ending. Start
 * and Stop run under a mutex and publish or withdraw the session through an atomic pointer. Stop
 * first waits until no Push is inside the session, then lets it write the rest and close its file.
 */
#include "platform/sound/recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cctype>
#include <thread>
#include <vector>

#include "platform/core/debug_sink.h"
#include "platform/sound/mp3_file.h"
#include "platform/sound/wav_file.h"

namespace sonteq {

namespace {

// How long the writer may stall before frames are lost: at 48000 Hz the ring holds 192000 frames,
// or 384000 floats.
constexpr int kRingSeconds = 4;
constexpr auto kWriterPeriod = std::chrono::milliseconds(20);
constexpr size_t kWriterChunkFrames = 4096;

void Report(const std::string& text) {
    if (!platform::DebugSinkEnabled()) return;
    std::string line = "sonteq: " + text + "\n";
    platform::WriteDebugText(line.data(), line.size());
}

}  // namespace

bool IsMp3Path(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // The parameter is unsigned because tolower is undefined for negative values, which bytes of a
    // UTF-8 path can be as plain char.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".mp3";
}

// One recording: the ring (interleaved stereo), the file and the writer thread.
class Recorder::Session {
public:
    Session(int sampleRate) : ring_(static_cast<size_t>(sampleRate) * kRingSeconds * 2, 0.0f) {}
    ~Session() { Finish(); }

    bool Open(const std::string& path, int sampleRate) {
        mp3_ = IsMp3Path(path);
        // Cleared so that an older error is not taken for this one; a failure that sets no errno
        // is reported as EIO.
        errno = 0;
        bool opened = mp3_ ? mp3File_.Open(path, sampleRate, 2) : wavFile_.Open(path, sampleRate);
        if (!opened) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
        // Started only once the file is open. After a failed Open there is no thread, and Finish
        // returns at once.
        writer_ = std::thread([this] { Run(); });
        return true;
    }

    // Called by one thread at a time. head_ and tail_ count frames since the start and are not
    // wrapped; only the slot is. With a capacity of 192000, head 200000 and tail 100000 leave room
    // for 92000 frames, and writing goes on at frame 8000 of the ring.
    void Push(const float* left, const float* right, int frames) {
        const size_t capacity = ring_.size() / 2;
        const size_t head = head_.load(std::memory_order_relaxed);
        // Pairs with the release in Drain: a slot counts as free only after its samples have been
        // copied out.
        const size_t tail = tail_.load(std::memory_order_acquire);
        const size_t room = capacity - (head - tail);
        const size_t count = std::min(room, static_cast<size_t>(std::max(frames, 0)));
        for (size_t i = 0; i < count; ++i) {
            const size_t slot = (head + i) % capacity * 2;
            ring_[slot] = left[i];
            ring_[slot + 1] = right[i];
        }
        // Published after the samples are in place, so the writer does not read a slot that is
        // still being filled.
        head_.store(head + count, std::memory_order_release);
        // What does not fit is counted and dropped, because waiting here would interrupt the
        // sound.
        if (count < static_cast<size_t>(std::max(frames, 0)))
            dropped_.fetch_add(static_cast<size_t>(frames) - count, std::memory_order_relaxed);
    }

    void Finish() {
        // Makes a second call harmless, as when the destructor follows an explicit Finish.
        if (!writer_.joinable()) return;
        stop_.store(true, std::memory_order_release);
        writer_.join();
        // Fetches frames pushed after the thread's last pass. It must follow the join, since the
        // ring allows only one reader.
        Drain();
        if (mp3_ && !mp3File_.Close()) {
            Report("the MP3 recording could not be written completely");
            error_ = EIO;
        }
        if (!mp3_) {
            wavFile_.Close();
            error_ = wavFile_.Error();
        }
        if (error_ != 0) Report("the recording could not be written: " + std::string(std::strerror(error_)));
        if (size_t dropped = dropped_.load()) Report("recording dropped " + std::to_string(dropped) + " frames");
    }

    // Why the file could not be made or written whole; 0 when it was.
    int Error() const { return error_; }

private:
    void Run() {
        while (!stop_.load(std::memory_order_acquire)) {
            Drain();
            std::this_thread::sleep_for(kWriterPeriod);
        }
    }

    // Empties the ring in chunks of at most 4096 frames, on the writer thread or, once that has
    // ended, on the thread calling Finish.
    void Drain() {
        const size_t capacity = ring_.size() / 2;
        for (;;) {
            const size_t tail = tail_.load(std::memory_order_relaxed);
            const size_t head = head_.load(std::memory_order_acquire);
            const size_t count = std::min(head - tail, kWriterChunkFrames);
            if (count == 0) return;
            chunk_.resize(count * 2);
            for (size_t i = 0; i < count; ++i) {
                const size_t slot = (tail + i) % capacity * 2;
                chunk_[i * 2] = ring_[slot];
                chunk_[i * 2 + 1] = ring_[slot + 1];
            }
            // The chunk is a private copy by now, so the space is given back before the slow file
            // write.
            tail_.store(tail + count, std::memory_order_release);
            if (mp3_) {
                mp3File_.Append(chunk_.data(), static_cast<int>(count));
            } else {
                left_.resize(count);
                right_.resize(count);
                for (size_t i = 0; i < count; ++i) {
                    left_[i] = chunk_[i * 2];
                    right_[i] = chunk_[i * 2 + 1];
                }
                wavFile_.Append(left_.data(), right_.data(), static_cast<int>(count));
            }
        }
    }

    std::vector<float> ring_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
    std::atomic<size_t> dropped_{0};
    std::atomic<bool> stop_{false};
    bool mp3_ = false;
    int error_ = 0;
    WavFile wavFile_;
    Mp3File mp3File_;
    std::vector<float> chunk_, left_, right_;
    std::thread writer_;
};

Recorder::Recorder() = default;

Recorder::~Recorder() { Stop(); }

int Recorder::Start(const std::string& path, int sampleRate) {
    std::lock_guard<std::mutex> lock(control_);
    // Completes a running recording before the new file is opened, which may have the same path.
    StopLocked();
    auto session = std::make_unique<Session>(sampleRate);
    // Comes after StopLocked, which stores the previous recording's error here.
    lastError_ = 0;
    if (!session->Open(path, sampleRate)) {
        lastError_ = session->Error();
        return -1;
    }
    // The session is published last, when its file and thread are ready, because Push may use it
    // from that moment.
    session_ = std::move(session);
    active_.store(session_.get());
    return 0;
}

void Recorder::Stop() {
    std::lock_guard<std::mutex> lock(control_);
    StopLocked();
}

void Recorder::StopLocked() {
    // Returning early keeps the last error readable after a repeated Stop.
    if (!session_) return;
    // Sequentially consistent with Push: either Push sees no session, or Stop sees it pushing.
    active_.store(nullptr);
    while (pushing_.load() != 0) std::this_thread::yield();
    // No Push can reach the session any more, so the ring has its final contents.
    session_->Finish();
    lastError_ = session_->Error();
    session_.reset();
}

// Reads 0 while a recording runs; a write error arrives here when it is stopped.
int Recorder::LastError() {
    std::lock_guard<std::mutex> lock(control_);
    return lastError_;
}

void Recorder::Push(const float* left, const float* right, int frames) {
    pushing_.fetch_add(1);
    if (Session* session = active_.load()) session->Push(left, right, frames);
    // Lowered only after the copy, as Stop may destroy the session once the count is zero.
    pushing_.fetch_sub(1);
}

}  // namespace sonteq
