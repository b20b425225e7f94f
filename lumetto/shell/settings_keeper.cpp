/*
 * Compares snapshots of the settings to decide when to write. check restarts the single-shot pause
 * when the snapshot differs from the last one seen; flush, run by the timer or called directly,
 * writes only when it differs from the last one written, so a change undone within the pause costs
 * no write.
 */
#include "shell/settings_keeper.h"

#include <utility>

SettingsKeeper::SettingsKeeper(Current current, Write write, QJsonObject written, int pauseMs, QObject* parent)
    : QObject(parent), current_(std::move(current)), write_(std::move(write)), written_(std::move(written)),
      seen_(written_) {
    pause_.setSingleShot(true);
    pause_.setInterval(pauseMs);
    connect(&pause_, &QTimer::timeout, this, &SettingsKeeper::flush);
}

void SettingsKeeper::check() {
    const QJsonObject now = current_();
    if (now == seen_) return;
    seen_ = now;
    pause_.start();
}

void SettingsKeeper::flush() {
    pause_.stop();
    const QJsonObject now = current_();
    seen_ = now;
    if (now == written_) return;
    written_ = now;
    ++writes_;
    write_(now);
}

bool SettingsKeeper::pending() const { return current_() != written_; }
