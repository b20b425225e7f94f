// Writes the two-hand pieces of tests/support and the hymn as a person plays them, each on one
// channel and on two: perform_piano DIR [SEED LEFT_MS JITTER_MS HELD_MIN_PERCENT ROLL_MS [BPM [DRIFT_PERCENT
// [HELD_MAX_PERCENT [ACROSS [BARS]]]]]] (one NAME.mid each; prints the paths). Without the timing it
// writes them on the grid; the tempo is 120 BPM unless given. ROLL_MS below 0 rolls chords from the
// top key down (the top key on its place); ACROSS 1 rolls the keys of both hands struck together as one chord. DRIFT_PERCENT
// swings the tempo played that much either way every eight bars of four quarters (the file keeps
// one tempo); HELD_MAX_PERCENT (100 unless given) lets keys be held past their length; BARS plays
// each piece's bars again and again up to that many. The hymn is pedalled legato: the pedal let go
// 60 ms before each bass strike and pressed 60 ms after it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/performed_piano.h"
#include "tests/support/smf_builder.h"

int main(int argc, char** argv) {
    if (argc != 2 && (argc < 7 || argc > 12)) {
        std::cerr << "usage: perform_piano DIR [SEED LEFT_MS JITTER_MS HELD_MIN_PERCENT ROLL_MS [BPM [DRIFT_PERCENT [HELD_MAX_PERCENT [ACROSS [BARS]]]]]]\n";
        return 2;
    }
    constexpr int kDivision = 480;
    int usPerQuarter = 500000;
    if (argc >= 8) {
        const long bpm = std::strtol(argv[7], nullptr, 10);
        if (bpm < 20 || bpm > 400) {
            std::cerr << "perform_piano: BPM is 20 to 400\n";
            return 2;
        }
        usPerQuarter = static_cast<int>(60000000 / bpm);
    }
    testsupport::Performance how;
    if (argc >= 7) {
        how.seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        how.leftMs = std::atoi(argv[3]);
        how.jitterMs = std::abs(std::atoi(argv[4]));
        how.heldMinPercent = std::atoi(argv[5]);
        how.rollMs = std::atoi(argv[6]);
        if (argc >= 9) how.driftPercent = std::atoi(argv[8]);
        if (argc >= 10) how.heldMaxPercent = std::atoi(argv[9]);
        if (argc >= 11) how.rollAcross = std::atoi(argv[10]) != 0;
        if (how.heldMinPercent < 1 || how.heldMinPercent > 100 || how.heldMaxPercent < how.heldMinPercent ||
            how.heldMaxPercent > 400 || std::abs(how.driftPercent) > 50) {
            std::cerr << "perform_piano: HELD_MIN_PERCENT is 1 to 100, HELD_MAX_PERCENT from it to 400, DRIFT_PERCENT -50 to 50\n";
            return 2;
        }
    }
    long bars = 0;
    if (argc >= 12) {
        bars = std::strtol(argv[11], nullptr, 10);
        if (bars < 1 || bars > 2000) {
            std::cerr << "perform_piano: BARS is 1 to 2000\n";
            return 2;
        }
    }
    std::vector<testsupport::PianoPiece> pieces = testsupport::TwoHandPieces();
    for (testsupport::PianoPiece& piece : testsupport::ThreesAndChords()) pieces.push_back(std::move(piece));
    for (testsupport::PianoPiece& piece : testsupport::MoreShapes()) pieces.push_back(std::move(piece));
    for (testsupport::PianoPiece& piece : testsupport::MarchAndFills()) pieces.push_back(std::move(piece));
    pieces.push_back(testsupport::Hymn());
    for (testsupport::PianoPiece& piece : pieces) {
        if (bars > 0) piece = testsupport::Repeated(piece, static_cast<int>(bars));
        const auto notes = testsupport::Perform(piece.notes, how, kDivision, usPerQuarter);
        std::vector<testsupport::PianoNote> bass;
        std::copy_if(piece.notes.begin(), piece.notes.end(), std::back_inserter(bass), [](const auto& n) { return n.left; });
        const auto pedal = piece.name == testsupport::Hymn().name
                               ? testsupport::LegatoPedal(bass, -60, 60, kDivision, usPerQuarter)
                               : std::vector<testsupport::PedalChange>{};
        for (const int leftChannel : {0, 1}) {
            std::string name = piece.name + (leftChannel == 0 ? " one channel" : " two channels");
            for (char& c : name) c = c == ' ' ? '_' : c;
            const std::string path = (std::filesystem::path(argv[1]) / (name + ".mid")).string();
            if (!testsupport::WriteFile(path, testsupport::BuildPianoTrack(notes, "Piano", piece.numerator, leftChannel,
                                                                           kDivision, usPerQuarter, piece.denominatorPower, pedal))) {
                std::cerr << "perform_piano: cannot write " << path << "\n";
                return 1;
            }
            std::cout << path << "\n";
        }
    }
    return 0;
}
