// MIDI layer: the texts of the reasons a song did not load.
#include "midi/load_problem.h"

#include <cerrno>

namespace {

// Turns the outcome of a failed load into a reason code with numbers, and that into text.
// OpenFileProblem covers the file that would not open, FailedBuildProblem picks between the
// builder's reason and the stream's damage, and LoadProblemText words the result. The meaning of
// count depends on the code, so the text must be chosen by code first.
std::string Limited(const char* what, const LoadProblem& problem) {
    return std::string("too many ") + what + " (" + std::to_string(problem.count) + ", at most " +
           std::to_string(problem.limit) + ")";
}

}  // namespace

LoadProblem OpenFileProblem(int openError) {
    if (openError == ENOENT) return LoadProblem::Of(NX_LOAD_FILE_NOT_FOUND);
    if (openError == EISDIR) return LoadProblem::Of(NX_LOAD_FOLDER);
    // Without an errno there is no system error to report, so the contents are blamed instead.
    return LoadProblem::Of(openError != 0 ? NX_LOAD_UNREADABLE : NX_LOAD_NOT_MIDI);
}

LoadProblem FailedBuildProblem(const LoadProblem& builder, int32_t damagedTrack) {
    LoadProblem problem = builder.Failed() ? builder : LoadProblem::Of(NX_LOAD_NO_SONG);
    // Damage replaces only the general reason. With damagedTrack 3, a builder that reports too
    // many tracks keeps its own reason, while NX_LOAD_NO_SONG becomes a damaged chunk with count
    // 3.
    if (problem.code == NX_LOAD_NO_SONG && damagedTrack != 0) problem = LoadProblem::Of(NX_LOAD_DAMAGED_CHUNK, damagedTrack);
    return problem;
}

std::string LoadProblemText(const LoadProblem& problem) {
    switch (problem.code) {
        case NX_LOAD_OK: return {};
        case NX_LOAD_FILE_NOT_FOUND: return "file not found";
        case NX_LOAD_UNREADABLE: return "cannot read the file";
        case NX_LOAD_NOT_MIDI: return "not a MIDI file";
        case NX_LOAD_DAMAGED_CHUNK:
            // For this code count is a track number, and 0 stands for the header.
            if (problem.count == 0) return "damaged header chunk";
            return "damaged chunk (track " + std::to_string(problem.count) + ")";
        case NX_LOAD_BAD_DIVISION: return "time division not in ticks per quarter";
        case NX_LOAD_TRACK_NAME_TOO_LONG: return "track name of 1000 bytes or more";
        case NX_LOAD_TOO_MANY_TRACKS: return Limited("tracks", problem);
        case NX_LOAD_TOO_MANY_NOTES:
            // The read stops at the first note past the limit.
            return "too many notes (more than " + std::to_string(problem.limit) + ")";
        case NX_LOAD_TOO_MANY_MEASURES:
            // A positive tracks value means count is a sum over those tracks, so the text has to
            // say so.
            if (problem.tracks > 0)
                return "too many measures (" + std::to_string(problem.count) + " in all " +
                       std::to_string(problem.tracks) + " tracks, at most " + std::to_string(problem.limit) + ")";
            return Limited("measures", problem);
        case NX_LOAD_NO_SONG: return "no song the engine can notate";
        case NX_LOAD_NO_ENGINE: return "the engine is not initialised";
        case NX_LOAD_FOLDER: return "a folder, not a file";
        default: return "unknown reason " + std::to_string(problem.code);
    }
}
