#include "ferrolin/probe_progress.h"

namespace ferrolin {

namespace {
constexpr int kStep = 5;
constexpr int kRange = 100;
}  // namespace

ProbeProgress::ProbeProgress() { SetText("Analyze Audio Hardware ..."); }

void ProbeProgress::SetName(const std::string& text) { name_ = text; }

void ProbeProgress::SetText(const std::string& text) {
    text_ = text;
    texts_.push_back(text);
}

void ProbeProgress::Step() {
    if (position_ + kStep > kRange) position_ = 0;
    position_ += kStep;
}

}  // namespace ferrolin
