// One-line helpers.
#ifndef NOTARIX_MIDI_SMALL_UTILS_H
#define NOTARIX_MIDI_SMALL_UTILS_H

#include <cstdint>

// Deletes what the field points to and nulls the field.
template <typename T>
void DeleteAndNull(T*& field) {
    delete field;
    field = nullptr;
}

constexpr uint32_t ByteSwap32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

// 2 to the power n by repeated squaring.
constexpr double Pow2(int n) {
    unsigned long long exponent = n < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(n))
                                        : static_cast<unsigned long long>(n);
    double result = 1.0;
    double base = 2.0;
    while (exponent != 0) {
        if (exponent & 1) result *= base;
        base *= base;
        exponent >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

#endif
