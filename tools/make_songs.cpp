// Writes the hand-made songs: make_songs DIR (one NAME.mid each; prints the names and the tracks to show)
#include <filesystem>
#include <iostream>

#include "tests/support/hand_songs.h"
#include "tests/support/smf_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_songs DIR\n";
        return 2;
    }
    for (const testsupport::HandSong& song : testsupport::BuildHandSongs()) {
        const std::string path = (std::filesystem::path(argv[1]) / (song.name + ".mid")).string();
        if (!testsupport::WriteFile(path, song.bytes)) {
            std::cerr << "make_songs: cannot write " << path << "\n";
            return 1;
        }
        std::cout << path;
        for (size_t k = 0; k < song.tracks.size(); ++k) std::cout << (k == 0 ? " --tracks " : ",") << song.tracks[k];
        std::cout << "\n";
    }
    return 0;
}
