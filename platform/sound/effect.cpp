#include "platform/sound/effect.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/effect_programs.h"

namespace sonteq {

namespace {

const char16_t kEmpty[] = u"";

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

Effect::Effect(int number) : params_(ParamsOf(KindOf(number))), values_(params_.size(), 0.0f) {
    for (const ParamDef& param : params_) names_.push_back(Widen(param.name));
    for (const EffectProgram& program : BuiltinPrograms(number))
        AddProgram(Widen(program.name), program.values.data());
    SetCurrentProgram(0);
}

void Effect::SetListener(Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
    Notify();
}

void Effect::Notify() const {
    if (listener_) listener_(values_);
}

const char16_t* Effect::ParamName(int index) const {
    if (index < 0 || index >= ParamCount()) return kEmpty;
    return names_[static_cast<size_t>(index)].c_str();
}

const char16_t* Effect::ParamDisplay(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= ParamCount()) return kEmpty;
    display_ = Widen(DisplayText(params_[static_cast<size_t>(index)], values_[static_cast<size_t>(index)]));
    return display_.c_str();
}

float Effect::Value(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= ParamCount()) return -1.0f;
    return values_[static_cast<size_t>(index)];
}

void Effect::SetValue(int index, float value) {
    if (!std::isfinite(value)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= ParamCount()) return;
    values_[static_cast<size_t>(index)] = std::clamp(value, 0.0f, 1.0f);
    Notify();
}

void Effect::ClearPrograms() {
    std::lock_guard<std::mutex> lock(mutex_);
    programs_.clear();
    current_ = -1;
}

void Effect::AddProgram(const std::u16string& name, const float* values) {
    Program program{name, std::vector<float>(params_.size(), 0.0f)};
    if (values != nullptr) {
        for (size_t i = 0; i < params_.size(); ++i)
            program.values[i] = std::isfinite(values[i]) ? std::clamp(values[i], 0.0f, 1.0f) : 0.0f;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    programs_.push_back(std::move(program));
}

int Effect::ProgramCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(programs_.size());
}

const char16_t* Effect::ProgramName(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(programs_.size())) return kEmpty;
    return programs_[static_cast<size_t>(index)].name.c_str();
}

void Effect::SetCurrentProgram(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(programs_.size())) return;
    current_ = index;
    values_ = programs_[static_cast<size_t>(index)].values;
    Notify();
}

int Effect::CurrentProgram() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

}  // namespace sonteq
