// Writes pedalled takes of the piano pieces of tests/support beside their grid versions:
// pedal_takes DIR. Each piece (hymn, chorale, ballad, nocturne) as one track on one channel and on
// two, and as "Piano RH" and "Piano LH" tracks with the pedal in either, at 60, 72, 100 and 160 BPM:
// the notes on the grid without the pedal, and takes pedalled legato (let go before or at each
// change, pressed again after it) at several press values. Prints one line a take:
// TAKE GRID PIECE LAYOUT BPM UP_MS DOWN_MS VALUE.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/performed_piano.h"
#include "tests/support/smf_builder.h"

namespace {

constexpr int kDivision = 480;

using testsupport::PianoNote;
using testsupport::PianoPiece;

struct Piece {
    PianoPiece piece;
    testsupport::Performance how;
    bool eighthHeld;  // every key let go after an eighth
    // The notes the pedal changes at.
    std::vector<PianoNote> (*changes)(const PianoPiece&);
};

std::vector<PianoNote> Hand(const PianoPiece& p, bool left) {
    std::vector<PianoNote> hand;
    std::copy_if(p.notes.begin(), p.notes.end(), std::back_inserter(hand), [&](const PianoNote& n) { return n.left == left; });
    return hand;
}

// The left hand's first note of each bar, lasting the bar.
std::vector<PianoNote> BarStarts(const PianoPiece& p) {
    std::vector<PianoNote> starts;
    for (PianoNote n : p.notes)
        if (n.left && n.tick % (p.numerator * kDivision) == 0) {
            n.length = p.numerator * kDivision;
            starts.push_back(n);
        }
    return starts;
}

// Every half note of the piece, from the first to the end of the last.
std::vector<PianoNote> Halves(const PianoPiece& p) {
    std::vector<PianoNote> halves;
    for (int tick = 0; tick < p.bars * p.numerator * kDivision; tick += 2 * kDivision) halves.push_back({tick, 2 * kDivision, 0, true});
    return halves;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pedal_takes DIR\n";
        return 2;
    }
    const std::vector<Piece> pieces = {
        {testsupport::Hymn(), {3, -15, 10, 40, 70, 0}, false, [](const PianoPiece& p) { return Hand(p, true); }},
        {testsupport::Chorale(), {5, 0, 10, 100, 100, 0}, true, [](const PianoPiece& p) { return Hand(p, false); }},
        {testsupport::Ballad(), {7, 30, 10, 40, 70, 20, 90, 100}, false, Halves},
        {testsupport::Nocturne(), {9, 20, 10, 40, 70, 0}, false, BarStarts},
    };
    struct Pedal {
        int upMs, downMs, value;
    };
    const Pedal pedals[] = {{0, 0, 0}, {-40, 60, 127}, {0, 0, 127}, {-100, 120, 127}, {0, 120, 127},
                            {-100, 0, 127}, {-40, 60, 64}, {-40, 60, 90}, {-40, 60, 100}};
    const char* layouts[] = {"one_channel", "two_channels", "rh_pedal", "lh_pedal"};
    const auto write = [&](const std::string& name, const testsupport::Bytes& bytes) {
        const std::string path = (std::filesystem::path(argv[1]) / (name + ".mid")).string();
        if (!testsupport::WriteFile(path, bytes)) {
            std::cerr << "pedal_takes: cannot write " << path << "\n";
            std::exit(1);
        }
        return path;
    };
    for (const Piece& piece : pieces)
        for (const int bpm : {60, 72, 100, 160}) {
            const int tempo = 60000000 / bpm;
            std::vector<PianoNote> played = testsupport::Perform(piece.piece.notes, piece.how, kDivision, tempo);
            if (piece.eighthHeld)
                for (PianoNote& n : played) n.length = std::min(n.length, kDivision / 2);
            for (int layout = 0; layout < 4; ++layout) {
                const auto file = [&](const std::vector<PianoNote>& notes, const std::vector<testsupport::PedalChange>& pedal) {
                    if (layout < 2)
                        return testsupport::BuildPianoTrack(notes, "Piano", piece.piece.numerator, layout, kDivision, tempo, 2, pedal);
                    return testsupport::BuildPianoHands(notes, piece.piece.numerator, kDivision, tempo, pedal, layout == 3);
                };
                std::string stem = piece.piece.name + "-" + layouts[layout] + "-" + std::to_string(bpm);
                for (char& c : stem) c = c == ' ' ? '_' : c;
                const std::string grid = write(stem + "-grid", file(piece.piece.notes, {}));
                for (const Pedal& p : pedals) {
                    // Value 0: the take without the pedal.
                    auto changes = p.value == 0 ? std::vector<testsupport::PedalChange>{}
                                                : testsupport::LegatoPedal(piece.changes(piece.piece), p.upMs, p.downMs, kDivision, tempo);
                    for (auto& c : changes) c.value = p.value;
                    const std::string name = stem + "-" + std::to_string(-p.upMs) + "-" + std::to_string(p.downMs) + "-" + std::to_string(p.value);
                    std::cout << write(name, file(played, changes)) << " " << grid << " " << piece.piece.name << " " << layouts[layout] << " "
                              << bpm << " " << p.upMs << " " << p.downMs << " " << p.value << "\n";
                }
            }
        }
    return 0;
}
