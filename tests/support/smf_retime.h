// Copies of a Standard MIDI File at another division, written by the engine's own writer.
#ifndef TESTS_SUPPORT_SMF_RETIME_H
#define TESTS_SUPPORT_SMF_RETIME_H

#include <cstdint>
#include <vector>

namespace testsupport {

// Reads the file with the engine's reader, moves every event to tick
// ceil(tick x division / old division) (so a partial last measure stays one), and writes it
// again; keepTracks > 0 keeps only the first tracks. False for a file that does not read or
// a time-code division.
bool RetimeSmf(const std::vector<uint8_t>& in, uint16_t division, int keepTracks, std::vector<uint8_t>* out);

}  // namespace testsupport

#endif
