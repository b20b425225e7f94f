/*
 * Implements the driver object a host calls through IASIO. Channels, sizes and rates are answered
 * from the configuration base class, while start, stop and the sample position go to the engine.
 * createBuffers prepares the configuration's buffers first and then hands its port lists to the
 * engine; disposal runs the other way round. The engine is allocated without throwing, so every
 * method here that uses it tests for null first.
 */
#include "ferrolin/asio_driver.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ferrolin/settings_key.h"
#include "platform/win/os_version.h"
#include "platform/win/system_time.h"

namespace ferrolin {

using namespace win;

namespace {

constexpr double kMaxRate = 768000;

// The rate as a whole number of hertz; 0 for anything that is not a usable rate.
uint32_t WholeRate(ASIOSampleRate rate) {
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    // Fractions are cut off: 44100.9 gives 44100.
    if (!(rate >= 1 && rate <= kMaxRate)) return 0;
    return static_cast<uint32_t>(rate);
}

}  // namespace

bool BeforeVista() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // Windows 2000 and XP report major version 5, Vista 6; a failed query counts as not older.
    return GetVersionExA(&info) && info.dwMajorVersion <= 5;
}

CUnknown* CAsio::CreateInstance(IUnknown* outer, HRESULT* result) {
    (void)result;
    // Null when memory runs out; `result` is left as the caller set it.
    return new (std::nothrow) CAsio(outer);
}

CAsio::CAsio(IUnknown* outer, ProbeProgress* progress)
    : CUnknown(outer), CWasapiConfig(progress), engine_(new (std::nothrow) CWasapiEngine(this)) {
    // Window animation is switched off for as long as the driver object lives. The old value is
    // kept only when it was nonzero, so a saved 0 tells the destructor that there is nothing to
    // put back.
    ANIMATIONINFO animation{sizeof(ANIMATIONINFO), 0};
    if (SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0) && animation.iMinAnimate != 0) {
        savedAnimation_ = animation.iMinAnimate;
        animation.iMinAnimate = 0;
        SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, 0);
    }
}

CAsio::~CAsio() {
    if (savedAnimation_ != 0) {
        ANIMATIONINFO animation{sizeof(ANIMATIONINFO), savedAnimation_};
        SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, 0);
    }
    // The engine works on the port lists it got from the configuration, so it lets go of its
    // buffers before the configuration disposes of its own.
    if (engine_) {
        engine_->DisposeBuffers();
        if (engine_->abandoned()) engine_.release();  // its thread may still run: leaked, not freed
    }
    engine_.reset();
    CWasapiConfig::DisposeBuffers();
}

// The plain COM methods go to the owner, so an aggregated driver shares the identity and reference
// count of its outer object.
HRESULT CAsio::QueryInterface(REFIID iid, void** object) { return GetOwner()->QueryInterface(iid, object); }
ULONG CAsio::AddRef() { return GetOwner()->AddRef(); }
ULONG CAsio::Release() { return GetOwner()->Release(); }

HRESULT CAsio::NonDelegatingQueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    // ASIO hosts ask for the driver interface by the driver's class id, so that id is compared
    // here in place of an interface id.
    if (iid == CLSID_Ferrolin) {
        *object = static_cast<IASIO*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    if (iid == IID_IUnknown) return CUnknown::NonDelegatingQueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
}

ASIOBool CAsio::init(void*) {
    if (BeforeVista()) return 0;
    timeBeginPeriod(1);  // never ended, as the driver always did
    return 1;
}

ASIOError CAsio::getDriverName(char* name) {
    // The terminating zero is copied as well, so `name` needs room for sizeof kDriverName bytes.
    if (name != nullptr) std::memcpy(name, kDriverName, sizeof kDriverName);
    return ASE_OK;
}

int32_t CAsio::getDriverVersion() { return kDriverVersion; }

ASIOError CAsio::getErrorMessage(char*) { return ASE_OK; }

ASIOError CAsio::start() {
    if (!engine_) return ASE_NotPresent;
    engine_->Start();
    return ASE_OK;
}

ASIOError CAsio::stop() {
    if (engine_) engine_->Stop();
    return ASE_OK;
}

ASIOError CAsio::getChannels(int32_t* inputs, int32_t* outputs) {
    if (inputs == nullptr || outputs == nullptr) return ASE_InvalidParameter;
    *inputs = inputChannels();
    *outputs = outputChannels();
    return ASE_OK;
}

// Reports two blocks in each direction: a buffer size of 480 frames gives 960 for both.
ASIOError CAsio::getLatencies(int32_t* inputLatency, int32_t* outputLatency) {
    if (inputLatency == nullptr || outputLatency == nullptr) return ASE_InvalidParameter;
    *inputLatency = 2 * bufferSize();
    *outputLatency = 2 * bufferSize();
    return ASE_OK;
}

// The host gets no choice of size: all four values are the configured one, and without a
// configured size the answer is ASE_NotPresent.
ASIOError CAsio::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) {
    if (minimum == nullptr || maximum == nullptr || preferred == nullptr || granularity == nullptr) {
        return ASE_InvalidParameter;
    }
    if (bufferSize() <= 0) return ASE_NotPresent;
    *minimum = *maximum = *preferred = *granularity = bufferSize();
    return ASE_OK;
}

ASIOError CAsio::canSampleRate(ASIOSampleRate rate) {
    uint32_t whole = WholeRate(rate);
    // Support depends on the current share mode, so the answer for one rate can differ between
    // exclusive and shared mode.
    return whole != 0 && IsRateSupported(exclusive(), whole) ? ASE_OK : ASE_InvalidMode;
}

ASIOError CAsio::getSampleRate(ASIOSampleRate* rate) {
    if (rate == nullptr) return ASE_InvalidParameter;
    if (sampleRate() <= 0) return ASE_NoClock;
    *rate = sampleRate();
    return ASE_OK;
}

ASIOError CAsio::setSampleRate(ASIOSampleRate rate) {
    uint32_t whole = WholeRate(rate);
    // A host that sets the current rate again gets its answer here, without a registry write or a
    // reset request.
    if (whole != 0 && static_cast<int32_t>(whole) == sampleRate()) return ASE_OK;
    if (whole == 0 || !IsRateSupported(exclusive(), whole)) return ASE_NoClock;
    CWasapiConfig::setSampleRate(static_cast<int32_t>(whole));
    RegistryKey key = OpenSettingsKey();
    if (!key) return ASE_NoClock;
    // The rate is saved in whole hertz, and the reset is requested only once the value has been
    // written out.
    WriteDword(key.get(), "SampleRate", whole);
    RequestReset();
    return ASE_OK;
}

ASIOError CAsio::getClockSources(ASIOClockSource* clocks, int32_t* count) {
    if (clocks == nullptr || count == nullptr) return ASE_InvalidParameter;
    // There is one clock, index 0, already marked as the current source; `clocks` needs room for
    // one entry.
    clocks[0] = ASIOClockSource{0, 0, 0, 1, "Internal"};
    *count = 1;
    return ASE_OK;
}

ASIOError CAsio::setClockSource(int32_t index) { return index == 0 ? ASE_OK : ASE_InvalidParameter; }

ASIOError CAsio::getSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp) {
    if (position == nullptr || timeStamp == nullptr) return ASE_InvalidParameter;
    uint64_t stamp = 0, frames = 0;
    if (engine_ && engine_->GetSamplePosition(&stamp, &frames)) {
        *position = AsioSamplesOf(frames);
        *timeStamp = AsioSamplesOf(stamp);
    }
    return ASE_OK;
}

ASIOError CAsio::getChannelInfo(ASIOChannelInfo* info) {
    if (info == nullptr || info->channel < 0) return ASE_InvalidParameter;
    return FillChannelInfo(info) ? ASE_OK : ASE_NotPresent;
}

// Once the arguments have passed, every failure goes through disposeBuffers, so no half-made set
// is left behind. A false answer from the engine counts as a failure only when its thread is not
// running either.
ASIOError CAsio::createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t frames, ASIOCallbacks* callbacks) {
    if (infos == nullptr || callbacks == nullptr || count < 1 || frames < 1) return ASE_InvalidParameter;
    if (!CWasapiConfig::CreateBuffers(infos, count, frames, callbacks)) {
        disposeBuffers();
        return ASE_NoMemory;
    }
    if (!engine_) {
        disposeBuffers();
        return ASE_NotPresent;
    }
    // A thread that cannot be started would leave the host waiting for callbacks forever.
    if (!engine_->CreateBuffers(captureList(), renderList(), callbacks) && !engine_->threadRunning()) {
        disposeBuffers();
        return ASE_NotPresent;
    }
    return ASE_OK;
}

ASIOError CAsio::disposeBuffers() {
    // Also reached when creation failed before there was an engine, hence the test.
    if (engine_) engine_->DisposeBuffers();
    CWasapiConfig::DisposeBuffers();
    return ASE_OK;
}

ASIOError CAsio::controlPanel() {
    ControlPanel();
    return ASE_OK;
}

ASIOError CAsio::future(int32_t, void*) { return ASE_OK; }

ASIOError CAsio::outputReady() { return ASE_OK; }

}  // namespace ferrolin
