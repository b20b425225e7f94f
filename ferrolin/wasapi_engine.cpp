/*
 * Runs the ASIO host's double buffer against the open WASAPI ports. CreateBuffers opens the ports
 * and starts a polling thread, which idles until Start has prefilled both halves for playback and
 * set the running bit. After that, a round moves one half through the ports, then SwitchBuffers
 * hands that half to the host and flips half_. Stop clears the bit; DisposeBuffers ends the thread
 * and closes the ports. section_ keeps both from touching the ports while the thread services
 * them.
 */
#include "ferrolin/wasapi_engine.h"

#include <algorithm>

#include "ferrolin/notification_client.h"
#include "ferrolin/wasapi_config.h"
#include "platform/win/pseudo_modules.h"
#include "platform/win/sync_objects.h"

namespace ferrolin {

using namespace win;

namespace {
constexpr DWORD kDisposeTimeoutMs = 3000;
}  // namespace

CWasapiEngine::CWasapiEngine(CWasapiConfig* config) : config_(config) {
    if (config_->enumerator() != nullptr) {
        notifications_ = new CNotificationClient2(this);
        config_->enumerator()->RegisterEndpointNotificationCallback(notifications_);
    }
}

// Leaves the thread alone, so DisposeBuffers has to come first; config_ must still be alive here.
CWasapiEngine::~CWasapiEngine() {
    if (notifications_ != nullptr) {
        if (config_->enumerator() != nullptr) config_->enumerator()->UnregisterEndpointNotificationCallback(notifications_);
        notifications_->Release();
    }
}

bool CWasapiEngine::CreateBuffers(CMMAudioPort* captureList, CMMAudioPort* renderList,
                                  const ASIOCallbacks* callbacks) {
    ports_.clear();
    exclusive_ = config_->exclusive();
    rate_ = config_->sampleRate();
    hostSize_ = static_cast<uint64_t>(std::max(config_->hostBufferSize(), 0));
    for (CMMAudioPort* list : {renderList, captureList}) {
        for (CMMAudioPort* port = list; port != nullptr; port = port->next) {
            if (port->selected() &&
                port->Open(config_->exclusive(), static_cast<uint32_t>(config_->sampleRate()), config_->bufferDuration(),
                           config_->poll())) {
                ports_.push_back(Node{nullptr, port});
            }
        }
    }
    if (callbacks != nullptr) {
        callbacks_ = *callbacks;
        haveCallbacks_ = true;
    }
    if (stopFlag_.load() == 0) return false;
    stopFlag_ = 0;
    event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // unnamed: no other process may signal it
    if (event_ != nullptr) ResetEvent(event_);
    if (event_ != nullptr) thread_ = CreateThread(nullptr, 0, &CWasapiEngine::ThreadProc, this, 0, &threadId_);
    if (event_ == nullptr || thread_ == nullptr) {
        if (event_ != nullptr) CloseHandle(event_);
        event_ = nullptr;
        stopFlag_ = 1;
        return false;
    }
    return true;
}

DWORD CWasapiEngine::ThreadProc(void* engine) {
    static_cast<CWasapiEngine*>(engine)->Loop();
    return 1;
}

void CWasapiEngine::Loop() {
    const bool exclusive = exclusive_;
    const size_t count = std::min<size_t>(ports_.size(), 32);
    // One bit per port: 3 ports give (1 << 3) - 1 = 7. The case of 32 is separate because shifting
    // a 32-bit value by 32 is undefined.
    const uint32_t full = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    uint32_t done = 0;
    DWORD taskIndex = 0;
    HANDLE task = AvSetMmThreadCharacteristicsA("Pro Audio", &taskIndex);
    if (task != nullptr) {
        AvSetMmThreadPriority(task, 1);
        DWORD responsiveness = 0;
        AvQuerySystemResponsiveness(task, &responsiveness);
    }
    while (stopFlag_.load() == 0) {
        // The 1 ms timeout paces the polling; DisposeBuffers signals the event to cut the wait
        // short. A failed wait ends the loop, which would otherwise spin without pause.
        if (WaitForSingleObject(event_, 1) == WAIT_FAILED) break;
        if (stopFlag_.load() != 0) break;
        if (!running()) continue;
        std::lock_guard<std::recursive_mutex> hold(section_);
        // Checked again because Stop may have cleared the bit while this thread waited for the
        // section.
        if (!running()) continue;
        for (size_t j = 0; j < count; ++j) {
            uint32_t bit = 1u << j;
            // A port whose bit is set sits out until the round is complete, so a fast port cannot
            // move the same half twice.
            if ((done & bit) == 0 && ports_[j].port->IsReady() && ports_[j].port->Transfer(exclusive, half_.load())) {
                done |= bit;
            }
        }
        if (done == full) {
            done = 0;
            SwitchBuffers();
        }
    }
    if (task != nullptr) AvRevertMmThreadCharacteristics(task);
}

// The time info is taken before counter_ advances, so it describes the half being handed over.
// Loop calls this with section_ held; as the mutex is recursive, the host may call Stop from
// inside the callback.
void CWasapiEngine::SwitchBuffers() {
    uint64_t stamp = 0, position = 0;
    GetSamplePosition(&stamp, &position);
    ASIOTime time{};
    time.timeInfo.speed = 1.0;
    time.timeInfo.systemTime = AsioSamplesOf(stamp);
    time.timeInfo.samplePosition = AsioSamplesOf(position);
    time.timeInfo.sampleRate = rate_;
    time.timeInfo.flags = kAsioSystemTimeValid | kAsioSamplePositionValid | kAsioSampleRateValid;
    if (haveCallbacks_ && callbacks_.bufferSwitchTimeInfo != nullptr) {
        callbacks_.bufferSwitchTimeInfo(&time, static_cast<int32_t>(half_.load()), 1);
    }
    ++counter_;
    half_ ^= 1;
}

bool CWasapiEngine::Start() {
    counter_ = 0;
    half_ = 0;
    const bool exclusive = exclusive_;
    for (const Node& node : ports_) {
        if (node.port->flow() == 0) node.port->ReadPosition();
    }
    // Two rounds fill half 0 and then half 1, so half_ is back at 0 and counter_ at 2 when the
    // streams start.
    for (int round = 0; round < 2; ++round) {
        for (const Node& node : ports_) {
            if (node.port->flow() == 0) node.port->Transfer(exclusive, half_.load());
        }
        SwitchBuffers();
    }
    for (const Node& node : ports_) {
        if (node.port->flow() == 0) node.port->ReadPosition();
        node.port->Start();
    }
    state_ |= 1;
    return true;
}

void CWasapiEngine::Stop() {
    // Under the section: a notification thread may stop while the thread services the ports.
    std::lock_guard<std::recursive_mutex> hold(section_);
    state_ &= ~1u;
    for (const Node& node : ports_) {
        if (node.port->started()) node.port->StopStream();
    }
}

void CWasapiEngine::DisposeBuffers() {
    if (stopFlag_.load() == 0 && thread_ != nullptr && event_ != nullptr) {
        stopFlag_ = 1;
        SetEvent(event_);
        // Waited for without section_, which the thread needs to finish its round; holding it here
        // would run into the timeout.
        if (WaitForSingleObject(thread_, kDisposeTimeoutMs) != WAIT_OBJECT_0) {
            // The thread may still use its ports and this engine: both stay alive.
            abandoned_ = true;
            for (const Node& node : ports_) node.port->AddRef();
        } else {
            CloseHandle(event_);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
        event_ = nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(section_);
        state_ &= ~1u;
        // Reached even without a thread, so ports opened by a CreateBuffers that then failed are
        // closed here.
        if (!abandoned_) {
            for (const Node& node : ports_) node.port->Close();
            ports_.clear();
        }
    }
    haveCallbacks_ = false;
    callbacks_ = ASIOCallbacks{};
}

bool CWasapiEngine::GetSamplePosition(uint64_t* timeStampNs, uint64_t* position) {
    auto reference = std::find_if(ports_.begin(), ports_.end(), [](const Node& node) { return node.port->flow() == 0; });
    // Without a render port both outputs stay untouched, so SwitchBuffers reports its initial
    // zeros.
    if (reference == ports_.end()) return false;
    const CMMAudioPort& port = *reference->port;
    const uint64_t size = hostSize_;
    int64_t stamp = static_cast<int64_t>(port.positionTime()) * 1000000;
    uint64_t frames = counter_.load() * size;
    if (running() && rate_ > 0) {
        // With size 480, counter_ 10 and device position 4320, ahead is 4320 + 960 - 4800 = 480
        // frames; at 48000 Hz the stamp moves back 10 ms.
        double ahead = static_cast<double>(port.devicePosition()) + 2.0 * size - static_cast<double>(frames);
        stamp -= static_cast<int64_t>(ahead / rate_ * 1e9);
    }
    *timeStampNs = static_cast<uint64_t>(std::max<int64_t>(stamp, 0));
    *position = frames;
    return true;
}

}  // namespace ferrolin
