// Hands a settings record from one writer thread to the audio thread without locks: the writer
// fills a spare slot and swaps it in; the reader takes the newest one when it starts a block.
#ifndef PLATFORM_SOUND_TRIPLE_BUFFER_H
#define PLATFORM_SOUND_TRIPLE_BUFFER_H

#include <array>
#include <atomic>
#include <cstddef>

namespace sonteq {

template <typename T>
class TripleBuffer {
public:
    // Writer side: one thread (or callers that serialise themselves).
    void Write(const T& value) {
        slots_[static_cast<size_t>(back_)] = value;
        back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex;
    }
    // Reader side: true when a newer record was taken.
    bool Update() {
        if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    const T& Current() const { return slots_[static_cast<size_t>(front_)]; }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;
    std::array<T, 3> slots_{};
    int back_ = 0;
    int front_ = 1;
    std::atomic<int> middle_{2};
};

}  // namespace sonteq

#endif
