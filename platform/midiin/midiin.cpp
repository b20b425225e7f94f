// Devices of the latest scan, open handles with one reader thread each, and the virtual devices.
#include "platform/midiin/include/midiin.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/midiin/alsa_seq.h"
#include "platform/midiin/include/midiin_virtual.h"

namespace {

using Clock = std::chrono::steady_clock;

// Held by the registry while plugged in and by each device opened on it, so it outlives an unplug
// until the last handle is closed. The raw pointers stay valid because midiInClose takes a device
// out before deleting it.
struct VirtualPort {
    std::string name;
    std::set<MidiInDevice*> handles;  // guarded by the registry lock
};

// One row of the latest scan. The weak pointer keeps an old row from holding an unplugged port
// alive; alsa.client stays -1 for a virtual row, which is how midiInOpen tells the two apart.
struct Source {
    std::string name;
    std::weak_ptr<VirtualPort> virtualPort;  // empty for a sequencer port
    midiin::AlsaPort alsa;
};

// Where two locks are held together, this one is taken first and the device lock second. Code that
// holds a device lock must not ask for this one.
struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<VirtualPort>> ports;  // in creation order
    std::vector<Source> scan;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // reader threads may outlive static destruction order
    return *registry;
}

// Messages queued to virtual handles and not yet delivered or dropped.
struct Pending {
    std::mutex lock;
    std::condition_variable idle;
    long count = 0;
};

Pending& ThePending() {
    static Pending* pending = new Pending;
    return *pending;
}

// Called with no device lock held, once per delivered or discarded message or with the number
// cleared from a queue.
void PendingDone(long n) {
    if (n == 0) return;
    Pending& p = ThePending();
    std::lock_guard<std::mutex> guard(p.lock);
    p.count -= n;
    // The count can dip below zero for a moment, because a reader may finish a message before
    // midiInVirtualSend has counted it.
    if (p.count <= 0) p.idle.notify_all();
}

// UTF-8 to UTF-16, malformed bytes as U+FFFD, cut to at most `limit` units without splitting a pair.
std::u16string Utf16Name(const std::string& text, size_t limit) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
            // The lead byte gives the length: 110xxxxx two bytes, 1110xxxx three, 11110xxx four. A
            // stray continuation byte matches none of these and stays U+FFFD with length 1.
            length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
            // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for two,
            // three or four bytes.
            char32_t value = c & (0x3F >> (length - 1));
            bool ok = i + length <= text.size();
            for (size_t k = 1; ok && k < length; ++k) {
                const unsigned char d = static_cast<unsigned char>(text[i + k]);
                ok = (d & 0xC0) == 0x80;
                // Six bits per continuation byte: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
                value = (value << 6) | (d & 0x3F);
            }
            // The smallest code point that needs each length, indexed by length. It turns down
            // overlong forms: C0 80 decodes to 0, which is below 0x80.
            static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && value >= kMin[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                cp = value;
            } else {
                // Only the lead byte is used up, so the bytes after it are looked at afresh and a
                // valid character there survives.
                length = 1;
            }
        }
        const size_t units = cp > 0xFFFF ? 2 : 1;
        if (out.size() + units > limit) break;
        if (units == 2) {
            // U+1D11E less 0x10000 is 0xD11E; its upper ten bits 0x34 give D834 and its lower ten
            // bits 0x11E give DD1E.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

}  // namespace

// What an HMIDIIN points to. Either virtualPort or alsa is set, and that decides which loop the
// reader runs. The lock guards the queue, the start time and the started, ending and gone flags.
// Callbacks run without it, so they may call midiInStart or midiInStop on their own handle.
struct MidiInDevice {
    MidiInProc callback = nullptr;
    uintptr_t instance = 0;
    std::shared_ptr<VirtualPort> virtualPort;
    std::unique_ptr<midiin::AlsaReader> alsa;
    // An eventfd that midiInClose writes to end the poll of a sequencer reader; -1 for a virtual
    // device, whose reader sleeps on the condition variable.
    int wakeFd = -1;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<uint32_t, uint32_t>> queue;  // virtual input: message, time
    bool started = false;
    // Set by midiInClose, whereas gone records that the source was lost. Run needs the difference
    // to decide who sends MIM_CLOSE.
    bool ending = false;
    bool gone = false;
    bool closeNotified = false;  // written by the reader thread, read after it ended
    Clock::time_point startTime;
    std::thread reader;

    void Notify(uint32_t message, uintptr_t p1, uintptr_t p2) {
        if (callback != nullptr) callback(this, message, instance, p1, p2);
    }

    // The caller holds the lock, which guards startTime. The value has no meaning before the first
    // start, and it wraps after about 49 days.
    uint32_t Elapsed() {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTime).count());
    }

    // Takes messages one at a time and looks at the end flags only when the queue is empty, so
    // what was queued before an unplug still comes out ahead of MIM_CLOSE.
    void ReadVirtual() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [this] { return ending || gone || !queue.empty(); });
            if (!queue.empty()) {
                const auto message = queue.front();
                queue.pop_front();
                // Judged on delivery, not on queueing: a message that was waiting when midiInStop
                // came is dropped here.
                const bool deliver = started;
                guard.unlock();
                if (deliver) Notify(MIM_DATA, message.first, message.second);
                // Counted only after the callback has returned, so midiInVirtualWaitIdle covers
                // the callback as well. Dropped messages count too.
                PendingDone(1);
                guard.lock();
                continue;
            }
            break;
        }
    }

    void ReadAlsa() {
        std::vector<uint32_t> messages;
        bool lost = false;
        while (!lost) {
            messages.clear();
            if (!alsa->Wait(wakeFd, &messages, &lost)) {
                std::lock_guard<std::mutex> guard(lock);
                // Wait returns false both for the wake-up and for a failure; the flag tells a
                // close from a lost sequencer.
                if (ending) return;
                lost = true;  // the sequencer failed under us
                break;
            }
            uint32_t time = 0;
            bool deliver = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                deliver = started;
                // One time serves the whole batch, taken after the wait, so messages that arrive
                // together carry the same stamp.
                time = Elapsed();
            }
            // Runs before the loop tests lost again, so messages read in the same batch as the
            // loss are still delivered.
            for (uint32_t m : messages)
                if (deliver) Notify(MIM_DATA, m, time);
        }
        std::lock_guard<std::mutex> guard(lock);
        gone = true;
    }

    void Run() {
        if (alsa) ReadAlsa();
        else ReadVirtual();
        bool lost = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            // When a close is already under way, midiInClose sends MIM_CLOSE itself after the
            // join.
            lost = gone && !ending;
        }
        if (lost) Notify(MIM_CLOSE, 0, 0);
        closeNotified = lost;
    }
};

extern "C" {

uint32_t midiInGetNumDevs(void) {
    // The sequencer is asked before the lock is taken, so a slow scan does not hold up sends and
    // opens.
    std::vector<midiin::AlsaPort> alsa = midiin::ScanAlsaPorts();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.scan.clear();
    // Virtual ports come first, so a device number is simply an index into scan and may mean
    // another device after the next call.
    for (const auto& port : r.ports) r.scan.push_back({port->name, port, {}});
    for (auto& port : alsa) r.scan.push_back({port.name, {}, port});
    return static_cast<uint32_t>(r.scan.size());
}

uint32_t midiInGetDevCaps(uint32_t deviceId, MIDIINCAPS* caps, uint32_t capsSize) {
    if (caps == nullptr || capsSize < sizeof(MIDIINCAPS)) return MMSYSERR_INVALPARAM;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (deviceId >= r.scan.size()) return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof(MIDIINCAPS));
    // One unit is kept back for the terminator, which the memset above has already written.
    const std::u16string name = Utf16Name(r.scan[deviceId].name, MIDIIN_NAME_UNITS - 1);
    std::copy(name.begin(), name.end(), caps->szPname);
    caps->vDriverVersion = 0x0100;
    return MMSYSERR_NOERROR;
}

uint32_t midiInOpen(HMIDIIN* handle, uint32_t deviceId, MidiInProc callback, uintptr_t instance, uint32_t flags) {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    *handle = nullptr;
    if (flags != CALLBACK_FUNCTION && flags != 0) return MMSYSERR_INVALFLAG;
    auto device = std::make_unique<MidiInDevice>();
    // With flags 0 the callback is ignored and Notify does nothing.
    device->callback = flags == CALLBACK_FUNCTION ? callback : nullptr;
    device->instance = instance;
    midiin::AlsaPort alsa;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        if (deviceId >= r.scan.size()) return MMSYSERR_BADDEVICEID;
        const Source& source = r.scan[deviceId];
        if (source.alsa.client < 0) {
            // Null when the port was unplugged after the scan and no open handle keeps it alive.
            device->virtualPort = source.virtualPort.lock();
            // The pointer alone does not prove that the device is present: another open handle can
            // keep an unplugged port alive, so the registry's list has to hold it too.
            const bool present = device->virtualPort != nullptr &&
                                 std::find(r.ports.begin(), r.ports.end(), device->virtualPort) != r.ports.end();
            if (!present) return MMSYSERR_NODRIVER;
            // From here Send and Unplug can reach the device, and messages wait in the queue until
            // the reader starts. No error return may follow on the virtual path, or the set would
            // keep a pointer to a freed device.
            device->virtualPort->handles.insert(device.get());
        }
        alsa = source.alsa;
    }
    if (!device->virtualPort) {
        device->alsa = std::make_unique<midiin::AlsaReader>();
        device->wakeFd = eventfd(0, EFD_CLOEXEC);
        if (device->wakeFd < 0) return MMSYSERR_NOMEM;
        // Done outside the registry lock, on a copy of the port taken while it was held.
        if (!device->alsa->Open(alsa)) {
            close(device->wakeFd);
            return MMSYSERR_NODRIVER;
        }
    }
    // Sent on the caller's thread before the reader exists, so it comes ahead of any MIM_DATA. The
    // caller's handle variable is still null at this moment.
    device->Notify(MIM_OPEN, 0, 0);
    // Ownership passes to the handle; midiInClose deletes it.
    MidiInDevice* raw = device.release();
    raw->reader = std::thread([raw] { raw->Run(); });
    *handle = raw;
    return MMSYSERR_NOERROR;
}

uint32_t midiInStart(HMIDIIN handle) {
    if (handle == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(handle->lock);
    if (handle->gone) return MMSYSERR_NODRIVER;
    // A second start while running keeps the time base; a start after a stop begins again at 0.
    if (!handle->started) {
        handle->started = true;
        handle->startTime = Clock::now();
    }
    return MMSYSERR_NOERROR;
}

uint32_t midiInStop(HMIDIIN handle) {
    if (handle == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> guard(handle->lock);
    // The queue is left alone; its messages are dropped as the reader reaches them, unless the
    // device is started again first.
    handle->started = false;
    return handle->gone ? MMSYSERR_NODRIVER : MMSYSERR_NOERROR;
}

uint32_t midiInReset(HMIDIIN handle) {
    if (handle == nullptr) return MMSYSERR_INVALHANDLE;
    long dropped = 0;
    {
        std::lock_guard<std::mutex> guard(handle->lock);
        handle->started = false;
        dropped = static_cast<long>(handle->queue.size());
        handle->queue.clear();
        if (handle->alsa) handle->alsa->Drop();
    }
    // Messages thrown away here never reach the reader, so they must be taken off the pending
    // count, or midiInVirtualWaitIdle would not return.
    PendingDone(dropped);
    return MMSYSERR_NOERROR;
}

uint32_t midiInClose(HMIDIIN handle) {
    if (handle == nullptr) return MMSYSERR_INVALHANDLE;
    // The reader thread cannot wait for itself.
    if (std::this_thread::get_id() == handle->reader.get_id()) return MMSYSERR_ERROR;
    if (handle->virtualPort) {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        // First of all steps, so no new message or unplug can reach the device while it is taken
        // down. Send and Unplug hold the same lock for their whole walk over the handles.
        handle->virtualPort->handles.erase(handle);
    }
    long dropped = 0;
    {
        std::lock_guard<std::mutex> guard(handle->lock);
        // Set before either wake-up, so the reader finds it when it wakes.
        handle->ending = true;
        handle->started = false;
        dropped = static_cast<long>(handle->queue.size());
        handle->queue.clear();
    }
    PendingDone(dropped);
    handle->wake.notify_all();
    if (handle->wakeFd >= 0) {
        const uint64_t one = 1;
        // Nobody reads the counter back, so the descriptor stays readable and ends the wait even
        // if the reader was not yet in poll.
        [[maybe_unused]] const ssize_t written = write(handle->wakeFd, &one, sizeof one);
    }
    if (handle->reader.joinable()) handle->reader.join();
    // The join makes the reader's last write visible. If it has already reported the loss of the
    // device, the application gets no second MIM_CLOSE.
    if (!handle->closeNotified) handle->Notify(MIM_CLOSE, 0, 0);
    if (handle->wakeFd >= 0) close(handle->wakeFd);
    delete handle;
    return MMSYSERR_NOERROR;
}

uint32_t midiInGetErrorText(uint32_t error, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return MMSYSERR_INVALPARAM;
    const char* message = "Unknown error.";
    switch (error) {
        case MMSYSERR_NOERROR: message = "The command completed successfully."; break;
        case MMSYSERR_ERROR: message = "Unspecified error."; break;
        case MMSYSERR_BADDEVICEID: message = "The device number is out of range."; break;
        case MMSYSERR_NOTENABLED: message = "The driver is not enabled."; break;
        case MMSYSERR_ALLOCATED: message = "The device is already in use."; break;
        case MMSYSERR_INVALHANDLE: message = "The device handle is invalid."; break;
        case MMSYSERR_NODRIVER: message = "The device is not present."; break;
        case MMSYSERR_NOMEM: message = "Out of memory."; break;
        case MMSYSERR_INVALFLAG: message = "An invalid flag was given."; break;
        case MMSYSERR_INVALPARAM: message = "An invalid parameter was given."; break;
        default: break;
    }
    // Cuts the text to the buffer and always ends it with a zero.
    std::snprintf(text, size, "%s", message);
    // A number without a text of its own, such as 8, yields "Unknown error." and still counts as
    // success; above 11 the text is written too, but the result is an error.
    return error <= MMSYSERR_INVALPARAM ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

// The new device gets a number at the next midiInGetNumDevs; earlier numbers stay as they were.
int midiInVirtualCreate(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& port : r.ports)
        if (port->name == name) return -1;
    auto port = std::make_shared<VirtualPort>();
    port->name = name;
    r.ports.push_back(port);
    return 0;
}

int midiInVirtualSend(const char* name, uint8_t status, uint8_t data1, uint8_t data2) {
    if (name == nullptr) return -1;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = std::find_if(r.ports.begin(), r.ports.end(), [name](const auto& p) { return p->name == name; });
    if (it == r.ports.end()) return -1;
    const uint32_t message = status | uint32_t(data1) << 8 | uint32_t(data2) << 16;
    int delivered = 0;
    // The registry lock is held throughout, so a closing handle cannot leave the set or be freed
    // during the walk.
    for (MidiInDevice* device : (*it)->handles) {
        {
            std::lock_guard<std::mutex> deviceGuard(device->lock);
            if (device->ending || device->gone) continue;
            // Stamped when queued, so a slow callback does not shift the times of later messages.
            // A device that is not started gets 0.
            device->queue.emplace_back(message, device->started ? device->Elapsed() : 0);
        }
        {
            Pending& p = ThePending();
            std::lock_guard<std::mutex> pendingGuard(p.lock);
            ++p.count;
        }
        device->wake.notify_all();
        ++delivered;
    }
    return delivered;
}

int midiInVirtualUnplug(const char* name) {
    if (name == nullptr) return -1;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = std::find_if(r.ports.begin(), r.ports.end(), [name](const auto& p) { return p->name == name; });
    if (it == r.ports.end()) return -1;
    // The handles stay open: each reader empties its queue and sends MIM_CLOSE, and the
    // application still has to call midiInClose.
    for (MidiInDevice* device : (*it)->handles) {
        {
            std::lock_guard<std::mutex> deviceGuard(device->lock);
            device->gone = true;
        }
        device->wake.notify_all();
    }
    r.ports.erase(it);
    return 0;
}

void midiInVirtualReset(void) {
    std::vector<std::string> names;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        // The names are copied because midiInVirtualUnplug takes the same lock, and a std::mutex
        // cannot be locked twice by one thread.
        for (const auto& port : r.ports) names.push_back(port->name);
    }
    for (const std::string& name : names) midiInVirtualUnplug(name.c_str());
}

// Must not be called from a callback for a virtual message: that message is counted as pending
// until the callback returns, so the wait would not end.
void midiInVirtualWaitIdle(void) {
    Pending& p = ThePending();
    std::unique_lock<std::mutex> guard(p.lock);
    p.idle.wait(guard, [&p] { return p.count <= 0; });
}

}  // extern "C"
