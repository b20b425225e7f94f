// A machine without a sound output: the song plays silently on the null back end, whose clock
// the wall clock moves, so the score, keyboard and seek bar still follow.
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>

#include "shell/pstmgr.h"
#include "sonteq_test.h"

namespace {

constexpr int kClockStepMs = 20;
// At most this much is made up at once after a stall.
constexpr qint64 kMaxCatchUpMs = 500;
constexpr int kNoticeTries = 50;

QString silentOutputText(int language) {
    switch (language) {
        case QLocale::French:
            return QStringLiteral("Aucune sortie audio n'a pu être ouverte : la lecture se fait sans son.");
        case QLocale::Korean: return QStringLiteral("오디오 출력장치를 열 수 없어 소리 없이 재생합니다.");
        case QLocale::Chinese: return QStringLiteral("无法打开音频输出设备，将静音播放。");
        default: return QStringLiteral("No audio output device could be opened: songs play without sound.");
    }
}

QElapsedTimer& wallClock() {
    static QElapsedTimer clock;
    return clock;
}

}  // namespace

bool PstMgr::startSilentOutput() {
    SQT_UseNullBackend();
    if (SQ_SetAudioDevice(SQ_DEVICE_MME, 0, 2, -1, -1) != 0) return false;
    if (silentClock_ == nullptr) {
        silentClock_ = new QTimer(this);
        silentClock_->setInterval(kClockStepMs);
        connect(silentClock_, &QTimer::timeout, this, &PstMgr::moveSilentClock);
        wallClock().start();
        silentClockMs_ = 0;
        silentClock_->start();
        // The notice needs the main page, which the first turn of the event loop makes.
        QTimer::singleShot(0, this, &PstMgr::showSilentOutputNotice);
    }
    return true;
}

void PstMgr::moveSilentClock() {
    const qint64 now = wallClock().elapsed();
    const qint64 due = std::min(now - silentClockMs_, kMaxCatchUpMs);
    silentClockMs_ = now;
    if (due > 0) SQT_Advance(static_cast<int>(due));
}

void PstMgr::showSilentOutputNotice() {
    if (mainObject() == nullptr) {
        // A main page that never comes gets no notice.
        if (++silentNoticeTries_ < kNoticeTries) QTimer::singleShot(200, this, &PstMgr::showSilentOutputNotice);
        return;
    }
    showNotice(silentOutputText(language_));
}
