// The programs each effect comes with; the preset files the program ships hold the same ones.
#ifndef PLATFORM_SOUND_EFFECT_PROGRAMS_H
#define PLATFORM_SOUND_EFFECT_PROGRAMS_H

#include <string>
#include <vector>

namespace sonteq {

struct EffectProgram {
    std::string name;
    std::vector<float> values;  // one normalised value per parameter
};

// The built-in programs of an effect number; empty for an unknown effect.
const std::vector<EffectProgram>& BuiltinPrograms(int effect);

}  // namespace sonteq

#endif
