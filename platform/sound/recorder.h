// Records the engine's final output. The audio thread copies each block into a lock-free ring;
// a writer thread of its own empties the ring into a WAV or MP3 file. A full ring drops audio
// rather than make the audio thread wait; the drops are reported when the recording stops.
#ifndef PLATFORM_SOUND_RECORDER_H
#define PLATFORM_SOUND_RECORDER_H

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace sonteq {

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A path ending in ".mp3" (any case) records MP3, any other a 16-bit stereo WAV.
    // 0, or -1 when the file cannot be created. A running recording is stopped first.
    int Start(const std::string& path, int sampleRate);
    // Writes what is left and closes the file; nothing when no recording runs.
    void Stop();
    // The system error (errno) of the last recording: why it could not start, or the first write
    // that failed while it ran or stopped; 0 when it was written whole or runs without fault.
    int LastError();
    bool Running() const { return active_.load(std::memory_order_acquire) != nullptr; }

    // Audio thread: never blocks, allocates or writes files.
    void Push(const float* left, const float* right, int frames);

private:
    class Session;
    void StopLocked();
    std::atomic<Session*> active_{nullptr};
    std::atomic<int> pushing_{0};
    std::mutex control_;  // Start and Stop only
    std::unique_ptr<Session> session_;
    int lastError_ = 0;
};

// True when the path ends in ".mp3", whatever the case.
bool IsMp3Path(const std::string& path);

}  // namespace sonteq

#endif
