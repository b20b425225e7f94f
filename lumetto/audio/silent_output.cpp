#include "audio/silent_output.h"

#include <QElapsedTimer>

#include <algorithm>

#include "audio/audio_notices.h"
#include "sonteq.h"
#include "sonteq_test.h"

namespace {

constexpr int kClockStepMs = 20;
// At most this much is made up at once after a stall.
constexpr qint64 kMaxCatchUpMs = 500;
constexpr int kNoticeTries = 50;

QElapsedTimer& wallClock() {
    static QElapsedTimer clock;
    return clock;
}

}  // namespace

SilentOutput::SilentOutput(std::function<int()> language, Hooks hooks, QObject* parent)
    : QObject(parent), language_(std::move(language)), hooks_(std::move(hooks)) {}

bool SilentOutput::start() {
    SQT_UseNullBackend();
    if (SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1) != 0) return false;
    if (clock_ == nullptr) {
        clock_ = new QTimer(this);
        clock_->setInterval(kClockStepMs);
        connect(clock_, &QTimer::timeout, this, &SilentOutput::moveClock);
        wallClock().start();
        clockMs_ = 0;
        clock_->start();
        // The notice needs the main page, which the first turn of the event loop makes.
        QTimer::singleShot(0, this, &SilentOutput::showNotice);
    }
    return true;
}

void SilentOutput::moveClock() {
    const qint64 now = wallClock().elapsed();
    const qint64 due = std::min(now - clockMs_, kMaxCatchUpMs);
    clockMs_ = now;
    if (due > 0) SQT_Advance(static_cast<int>(due));
}

void SilentOutput::showNotice() {
    if (!hooks_.pageReady || !hooks_.pageReady()) {
        // A main page that never comes gets no notice.
        if (++noticeTries_ < kNoticeTries) QTimer::singleShot(200, this, &SilentOutput::showNotice);
        return;
    }
    if (hooks_.notice) hooks_.notice(audioNoticeText(AudioNotice::SilentOutput, language_()));
}
