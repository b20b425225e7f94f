#include "audio/silent_output.h"

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>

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

QString noticeText(int language) {
    switch (language) {
        case QLocale::French:
            return QStringLiteral("Aucune sortie audio n'a pu être ouverte : la lecture se fait sans son.");
        case QLocale::Korean: return QStringLiteral("오디오 출력장치를 열 수 없어 소리 없이 재생합니다.");
        case QLocale::Chinese: return QStringLiteral("无法打开音频输出设备，将静音播放。");
        default: return QStringLiteral("No audio output device could be opened: songs play without sound.");
    }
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
    if (hooks_.notice) hooks_.notice(noticeText(language_()));
}
