/*
 * Claims the process's single output slot, negotiates rate, channels and buffer size with an ASIO
 * driver, and then renders from inside the driver's callbacks. Those callbacks carry no user
 * pointer, so the static functions reach the object through current_, and busy_ counts the ones in
 * progress. Open prepares everything before it starts the driver; Release empties current_, waits
 * for busy_ to reach zero and only then frees the buffers. Fill compares rendered_ with
 * sequenced_, which the clock thread advances, to choose between sound and silence.
 */
#include "platform/sound/asio_output.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/asio/asio_drivers.h"
#include "platform/sound/asio_choice.h"
#include "platform/sound/asio_samples.h"

namespace sonteq {

namespace {

constexpr ASIOBool kAsioTrue = 1;
constexpr double kMinRate = 8000;
constexpr double kMaxRate = 384000;
constexpr int32_t kMaxDriverChannels = 1024;

bool UsableRate(double rate) { return std::isfinite(rate) && rate >= kMinRate && rate <= kMaxRate; }

}  // namespace

std::atomic<AsioOutput*> AsioOutput::current_{nullptr};
std::atomic<int> AsioOutput::busy_{0};

AsioOutput::AsioOutput(SynthRack* rack, OutputChain* chain, double engineRate)
    : rack_(rack), chain_(chain), engineRate_(engineRate), rate_(engineRate) {
    callbacks_.bufferSwitch = &AsioOutput::OnBufferSwitch;
    callbacks_.sampleRateDidChange = &AsioOutput::OnRateChange;
    callbacks_.asioMessage = &AsioOutput::OnMessage;
    callbacks_.bufferSwitchTimeInfo = &AsioOutput::OnBufferSwitchTimeInfo;
}

AsioOutput::~AsioOutput() { Close(); }

int AsioOutput::Open(const std::string& wanted) {
    Close();
    std::vector<std::string> listed;
    for (const winplat::AsioDriverEntry& entry : winplat::ListAsioDrivers()) listed.push_back(entry.name);
    std::string name = PickAsioDriver(listed, wanted);
    if (name.empty()) return -1;
    AsioOutput* none = nullptr;
    if (!current_.compare_exchange_strong(none, this)) return -1;  // another output plays
    win::HRESULT created = win::S_OK;
    if (winplat::OpenAsioDriver(name, &driver_, &created) != winplat::AsioOpenResult::Opened) driver_ = nullptr;
    name_ = name;
    if (driver_ == nullptr || !Prepare()) {
        Release();
        return -1;
    }
    // rendered_ keeps counting across reopenings, so the sequencer's mark is moved up to it; an
    // old lag could otherwise start the new driver in silence.
    sequenced_.store(rendered_.load());
    // Drops requests raised during Prepare, such as a rate change reported in answer to
    // setSampleRate.
    resetRequested_ = false;
    // The driver may call back before start() returns.
    if (driver_->start() != ASE_OK) {
        Release();
        return -1;
    }
    return 0;
}

bool AsioOutput::Prepare() {
    if (driver_->init(nullptr) != kAsioTrue) return false;
    ASIOSampleRate rate = 0;
    if (driver_->canSampleRate(engineRate_) == ASE_OK) {
        // The result of setting the rate is not used: the rate read back below decides, and a
        // difference from engineRate_ is left to converter_.
        if (driver_->getSampleRate(&rate) != ASE_OK || rate != engineRate_) driver_->setSampleRate(engineRate_);
    }
    if (driver_->getSampleRate(&rate) != ASE_OK || !UsableRate(rate)) return false;
    rate_ = rate;

    int32_t inputs = 0, outputs = 0;
    if (driver_->getChannels(&inputs, &outputs) != ASE_OK || outputs < 1 || outputs > kMaxDriverChannels) return false;
    channels_ = std::min<int32_t>(outputs, kMaxChannels);
    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    if (driver_->getBufferSize(&minimum, &maximum, &preferred, &granularity) != ASE_OK) return false;
    if (preferred < 1 || preferred > kMaxFrames) return false;
    frames_ = preferred;
    for (int c = 0; c < channels_; ++c) {
        ASIOChannelInfo info{};
        info.channel = c;
        info.isInput = 0;
        if (driver_->getChannelInfo(&info) != ASE_OK || AsioSampleBytes(info.type) == 0) return false;
        types_[c] = info.type;
        infos_[c] = ASIOBufferInfo{0, c, {nullptr, nullptr}};
    }
    // The working buffers are sized here so that Fill does not have to allocate. In passthrough
    // the out buffers stay empty, because Fill then uses left_ and right_ for the device too.
    converter_.SetUp(engineRate_, rate, frames_);
    left_.assign(static_cast<size_t>(converter_.MaxInFrames()), 0.0f);
    right_.assign(left_.size(), 0.0f);
    outLeft_.assign(converter_.Passthrough() ? 0 : static_cast<size_t>(frames_), 0.0f);
    outRight_.assign(outLeft_.size(), 0.0f);
    // Room for the clock thread's tick and a late wake-up: four buffers and 50 ms.
    aheadLimit_ = static_cast<uint64_t>(4 * converter_.MaxInFrames()) + static_cast<uint64_t>(engineRate_ * 0.05);
    if (driver_->createBuffers(infos_, channels_, frames_, &callbacks_) != ASE_OK) return false;
    // Set before the pointers are checked, so that Release disposes of the buffers even when a
    // null one makes this fail.
    buffersCreated_ = true;
    for (int c = 0; c < channels_; ++c) {
        if (infos_[c].buffers[0] == nullptr || infos_[c].buffers[1] == nullptr) return false;
    }
    return true;
}

void AsioOutput::Close() {
    if (driver_ == nullptr) return;
    driver_->stop();
    Release();
}

void AsioOutput::Release() {
    AsioOutput* self = this;
    // Callbacks raise busy_ before reading current_, and this clears current_ before reading
    // busy_, so a callback either finds nullptr or is waited for. Called from inside a callback,
    // the loop would never end.
    if (current_.compare_exchange_strong(self, nullptr)) {
        // A switch that has already taken this output finishes before its buffers go.
        while (busy_.load() != 0) std::this_thread::yield();
    }
    if (driver_ != nullptr) {
        if (buffersCreated_) driver_->disposeBuffers();
        driver_->Release();
    }
    driver_ = nullptr;
    buffersCreated_ = false;
    channels_ = 0;
}

void AsioOutput::OnBufferSwitch(int32_t index, ASIOBool) { Switch(index); }

ASIOTime* AsioOutput::OnBufferSwitchTimeInfo(ASIOTime* params, int32_t index, ASIOBool) {
    Switch(index);
    return params;
}

int32_t AsioOutput::OnMessage(int32_t selector, int32_t, void*, double*) {
    if (selector != kAsioResetRequest) return 0;
    busy_.fetch_add(1);
    // Only a flag is raised, as closing from here would wait on this very callback;
    // TakeResetRequest hands it to the owner.
    if (AsioOutput* self = current_.load()) self->resetRequested_ = true;
    busy_.fetch_sub(1);
    return 1;
}

void AsioOutput::OnRateChange(ASIOSampleRate) {
    // Set up again, asking for the engine's rate once more.
    busy_.fetch_add(1);
    if (AsioOutput* self = current_.load()) self->resetRequested_ = true;
    busy_.fetch_sub(1);
}

void AsioOutput::Switch(int32_t index) {
    busy_.fetch_add(1);
    if (AsioOutput* self = current_.load()) self->Fill(index);
    busy_.fetch_sub(1);
}

void AsioOutput::Fill(int32_t index) {
    if (index != 0 && index != 1) return;
    float* left = converter_.Passthrough() ? left_.data() : outLeft_.data();
    float* right = converter_.Passthrough() ? right_.data() : outRight_.data();
    const uint64_t rendered = rendered_.load(std::memory_order_relaxed);
    const uint64_t sequenced = sequenced_.load(std::memory_order_acquire);
    // The test comes before rendering, so the lead can pass the limit by one block. With sequenced
    // at 48000, a limit of 3424 and 256-frame blocks, 51424 still renders and leaves 51680;
    // silence follows until sequenced reaches 48256.
    if (rendered <= sequenced + aheadLimit_) {
        const int frames = converter_.InputFrames(frames_);
        rack_->Render(frames, left_.data(), right_.data());
        chain_->Process(left_.data(), right_.data(), frames, rack_->OutputGain());
        if (!converter_.Passthrough()) converter_.Convert(left_.data(), right_.data(), frames_, left, right);
        rendered_.store(rendered + static_cast<uint64_t>(frames), std::memory_order_release);
    } else {
        std::fill(left, left + frames_, 0.0f);
        std::fill(right, right + frames_, 0.0f);
    }
    if (channels_ == 1) {
        // A mono device gets the average of both sides, which cannot exceed the louder one: 0.8
        // and 0.4 give 0.6.
        for (int i = 0; i < frames_; ++i) left[i] = 0.5f * (left[i] + right[i]);
    }
    for (int c = 0; c < channels_; ++c) WriteAsioSamples(types_[c], c == 0 ? left : right, frames_, infos_[c].buffers[index]);
}

}  // namespace sonteq
