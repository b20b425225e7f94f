/*
 * Keeps the progress state itself and copies each change to a window if one is attached, so
 * probing can report before, during or without a display.
 */
#include "ferrolin/probe_progress.h"

#include "ferrolin/dialog_resources.h"

namespace ferrolin {

namespace {
constexpr int kStep = 5;
constexpr int kRange = 100;
}  // namespace

ProbeProgress::ProbeProgress() { SetText("Analyze Audio Hardware ..."); }

// Replays the stored state, so a window attached late catches up at once.
void ProbeProgress::ShowIn(winplat::DialogModel* window) {
    window_ = window;
    if (window_ == nullptr) return;
    window_->SetText(kProgressName, name_);
    window_->SetText(kProgressText, text_);
    window_->SetRange(kProgressBar, 0, kRange);
    window_->SetStep(kProgressBar, kStep);
    window_->SetPosition(kProgressBar, position_);
}

void ProbeProgress::SetName(const std::string& text) {
    name_ = text;
    if (window_ != nullptr) window_->SetText(kProgressName, text);
}

void ProbeProgress::SetText(const std::string& text) {
    text_ = text;
    texts_.push_back(text);
    if (window_ != nullptr) window_->SetText(kProgressText, text);
}

void ProbeProgress::Step() {
    // From 95 the bar reaches 100; the next step restarts at 5, not 0.
    if (position_ + kStep > kRange) position_ = 0;
    position_ += kStep;
    if (window_ != nullptr) window_->SetPosition(kProgressBar, position_);
}

}  // namespace ferrolin
