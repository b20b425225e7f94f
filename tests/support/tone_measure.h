// Frequency and level of a tone in a run of samples (Goertzel).
#ifndef TESTS_SUPPORT_TONE_MEASURE_H
#define TESTS_SUPPORT_TONE_MEASURE_H

#include <cstddef>
#include <vector>

namespace testsupport {

// Amplitude (peak) of the component at `frequency`; a full-scale sine gives 1.
double ToneAmplitude(const std::vector<double>& samples, double rate, double frequency, size_t first = 0);
// The frequency between low and high (in steps of `step`) with the largest amplitude.
double DominantFrequency(const std::vector<double>& samples, double rate, double low, double high, double step,
                         size_t first = 0);
// Energy left after removing the best-fitting sine at `frequency`, in dB below that sine.
double ResidualDecibels(const std::vector<double>& samples, double rate, double frequency, size_t first = 0);
// Decibels of an amplitude ratio.
double Decibels(double ratio);

}  // namespace testsupport

#endif
