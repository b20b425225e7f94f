/*
 * Measures one frequency at a time instead of a whole spectrum. ToneAmplitude runs a two-state
 * recurrence over the samples and reads the power from the final states, and DominantFrequency
 * repeats that over a grid. ResidualDecibels instead fits a sine and a cosine and compares what is
 * left with the fit.
 */
#include "tests/support/tone_measure.h"

#include <cmath>

namespace testsupport {

double ToneAmplitude(const std::vector<double>& samples, double rate, double frequency, size_t first) {
    if (first >= samples.size() || rate <= 0) return 0;
    size_t n = samples.size() - first;
    double w = 2.0 * M_PI * frequency / rate;
    double coefficient = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // The root is about n / 2 times the amplitude, hence 2 / n; fmax stops a power rounded below
    // zero from giving NaN.
    return 2.0 * std::sqrt(std::fmax(power, 0.0)) / static_cast<double>(n);
}

double DominantFrequency(const std::vector<double>& samples, double rate, double low, double high, double step,
                         size_t first) {
    double best = low, bestAmplitude = -1;
    // Half a step of slack keeps `high` in the grid when the summed steps land slightly above it.
    for (double f = low; f <= high + step / 2; f += step) {
        double amplitude = ToneAmplitude(samples, rate, f, first);
        if (amplitude > bestAmplitude) {
            bestAmplitude = amplitude;
            best = f;
        }
    }
    return best;
}

double ResidualDecibels(const std::vector<double>& samples, double rate, double frequency, size_t first) {
    if (first >= samples.size() || rate <= 0) return 0;
    double sine = 0, cosine = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        double t = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        sine += samples[i] * std::sin(t);
        cosine += samples[i] * std::cos(t);
    }
    double n = static_cast<double>(samples.size() - first);
    sine *= 2.0 / n;
    cosine *= 2.0 / n;
    double residual = 0, signal = 0;
    for (size_t i = first; i < samples.size(); ++i) {
        double t = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        double fit = sine * std::sin(t) + cosine * std::cos(t);
        residual += (samples[i] - fit) * (samples[i] - fit);
        signal += fit * fit;
    }
    // A residual with a thousandth of the fit's energy gives -30; the floor keeps a perfect fit
    // finite.
    return signal <= 0 ? 0 : 10.0 * std::log10(std::fmax(residual, 1e-30) / signal);
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace testsupport
