// Where the engine's metronome clicks when no section repeats: nowhere without count-in, the
// whole song with metronome to end, else the lead-in before the first note.
#ifndef LUMETTO_SHELL_METRONOME_RANGE_H
#define LUMETTO_SHELL_METRONOME_RANGE_H

struct MetronomeRange {
    bool on;
    int startMs;
    int endMs;
};

// Lead-in times of -1 mean there is none.
inline MetronomeRange metronomeRange(bool countIn, bool toEnd, int leadInStart, int leadInLastBeat, int totalMs) {
    if (!countIn) return {false, 0, totalMs};
    if (toEnd) return {true, 0, totalMs};
    return {true, leadInStart == -1 ? 0 : leadInStart, leadInLastBeat == -1 ? totalMs : leadInLastBeat};
}

// The count-in's beat period at a tempo; a tempo of 0 or below counts at 120.
inline int countInPeriodMs(int bpm) { return bpm > 0 ? 60000 / bpm : 500; }

#endif
