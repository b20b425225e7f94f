// smf_retime IN.mid OUT.mid DIVISION [TRACKS]: a copy at another division, optionally cut to
// its first tracks.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/smf_builder.h"
#include "tests/support/smf_retime.h"

// Reads a whole MIDI file into memory, has RetimeSmf build the copy and writes it out. Bad
// arguments end with 2, a copy that fails with 1.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: smf_retime IN.mid OUT.mid DIVISION [TRACKS]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long division = std::strtol(argv[3], nullptr, 10);
    const long tracks = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
    // The top bit of the 16-bit division in a MIDI header marks SMPTE time, so ticks per quarter
    // end at 0x7FFF.
    if (division < 1 || division > 0x7FFF || tracks < 0 || tracks > 0xFFFF) {
        std::cerr << "smf_retime: bad division or track count\n";
        return 2;
    }
    std::vector<uint8_t> out;
    // The output is written only after RetimeSmf succeeds, so a failed conversion leaves an
    // existing file untouched.
    if (!testsupport::RetimeSmf(bytes, static_cast<uint16_t>(division), static_cast<int>(tracks), &out) ||
        !testsupport::WriteFile(argv[2], out)) {
        std::cerr << "smf_retime: cannot copy " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
