// One effect of the engine as its callers see it: parameter values, display texts, bypass and
// programs. Control calls come from the program's thread; the audio thread reads only the
// bypass flag and what the change listener publishes.
#ifndef PLATFORM_SOUND_EFFECT_H
#define PLATFORM_SOUND_EFFECT_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/effect_params.h"

namespace sonteq {

class Effect {
public:
    // Called with every parameter value after a change, under the effect's lock.
    using Listener = std::function<void(const std::vector<float>& values)>;

    // Starts on program 0 of the built-in programs, not bypassed.
    explicit Effect(int number);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    void SetListener(Listener listener);

    int ParamCount() const { return static_cast<int>(params_.size()); }
    // Texts stay valid until the next call of the same kind on this effect; empty when out of range.
    const char16_t* ParamName(int index) const;
    const char16_t* ParamDisplay(int index);
    // -1 when out of range.
    float Value(int index) const;
    void SetValue(int index, float value);

    bool Bypassed() const { return bypass_.load(std::memory_order_relaxed); }
    void SetBypass(bool bypass) { bypass_.store(bypass, std::memory_order_relaxed); }

    void ClearPrograms();
    // Missing values count as 0.
    void AddProgram(const std::u16string& name, const float* values);
    int ProgramCount() const;
    const char16_t* ProgramName(int index) const;
    // Applies the program's values; an index out of range changes nothing.
    void SetCurrentProgram(int index);
    int CurrentProgram() const;

private:
    struct Program {
        std::u16string name;
        std::vector<float> values;
    };
    void Notify() const;

    const std::vector<ParamDef>& params_;
    std::vector<std::u16string> names_;
    mutable std::mutex mutex_;
    std::vector<float> values_;
    std::vector<Program> programs_;
    int current_ = -1;
    std::u16string display_;
    Listener listener_;
    std::atomic<bool> bypass_{false};
};

}  // namespace sonteq

#endif
