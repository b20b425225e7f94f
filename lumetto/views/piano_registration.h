// The process-wide keyboard item. The MIDI input thread posts to it under the same lock that
// the item's destructor takes to withdraw, so no event is posted to an item being destroyed.
#ifndef LUMETTO_VIEWS_PIANO_REGISTRATION_H
#define LUMETTO_VIEWS_PIANO_REGISTRATION_H

#include <mutex>

class Piano;

class PianoRegistration {
public:
    void set(Piano* piano) {
        std::lock_guard<std::mutex> guard(lock_);
        piano_ = piano;
    }
    void clear(Piano* piano) {
        std::lock_guard<std::mutex> guard(lock_);
        if (piano_ == piano) piano_ = nullptr;
    }
    Piano* get() {
        std::lock_guard<std::mutex> guard(lock_);
        return piano_;
    }
    // Runs f(piano or null) with the registration held.
    template <typename F>
    void with(F f) {
        std::lock_guard<std::mutex> guard(lock_);
        f(piano_);
    }

private:
    std::mutex lock_;
    Piano* piano_ = nullptr;
};

PianoRegistration& pianoRegistration();

#endif
