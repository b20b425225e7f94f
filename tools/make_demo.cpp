// Writes the demo song: make_demo OUT.mid
#include <iostream>

#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"

// Builds the demo song in memory and writes it to the one path given, exiting 2 on a wrong
// argument count and 1 on a failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo OUT.mid\n";
        return 2;
    }
    if (!testsupport::WriteFile(argv[1], testsupport::BuildDemoSong())) {
        std::cerr << "make_demo: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
