// Copies of a Standard MIDI File written in another key, by the engine's own writer.
#ifndef TESTS_SUPPORT_SMF_TRANSPOSE_H
#define TESTS_SUPPORT_SMF_TRANSPOSE_H

#include <cstdint>
#include <vector>

namespace testsupport {

// Reads the file with the engine's reader, moves every note off the drum channel (channel 10)
// by shift semitones and sets every key signature it has to that many sharps (flats negative).
// False for a file that does not read.
bool TransposeSmf(const std::vector<uint8_t>& in, int shift, int sharps, std::vector<uint8_t>* out);

}  // namespace testsupport

#endif
