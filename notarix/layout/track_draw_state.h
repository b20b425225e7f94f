// Drawing: what one draw of a track keeps between its records, outside the track itself.
#ifndef NOTARIX_LAYOUT_TRACK_DRAW_STATE_H
#define NOTARIX_LAYOUT_TRACK_DRAW_STATE_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class ChordNeighbours;
class CKBaseTrack;
class CKScoreNoteLine;
class CKScoreTrack;

// A drawn chord symbol: ticks from the chord's tick to the right end of its text (0 when
// negative) and the text's width in pixels; zeros when nothing was drawn.
struct DrawnChord {
    int32_t span = 0;
    int32_t width = 0;
};

// Played passes of a track's measures before a visible index (each measure left out before the
// first shown one counts once), counted on from the last
// one asked so that drawing every page stays linear in the song's length. The count starts
// over for an earlier index, after Forget (every relayout) and when the shown-measure count
// changes.
class PlayedPartCounter {
public:
    int PassesBefore(const CKBaseTrack& track, int visibleIndex);
    void Forget(const CKBaseTrack& track);

private:
    int32_t part_ = 0;
    int32_t passes_ = 0;
    size_t listSize_ = 0;
};

// Left and right x of a drawn lyric syllable; -1 for a syllable not drawn.
struct SyllableSpan {
    int32_t left = -1;
    int32_t right = -1;
};

// Syllable spans by note line serial, in a list sorted by serial: lines are mostly drawn in the
// order they were made, so a new span mostly goes at the end.
class SyllableSpans {
public:
    // The span of the serial, a span of none made for it when missing.
    SyllableSpan& operator[](uint64_t serial);
    // The span of the serial; a span of none when missing.
    SyllableSpan Find(uint64_t serial) const;
    size_t count(uint64_t serial) const;
    void erase(uint64_t serial);
    void clear() { spans_.clear(); }

private:
    using Entry = std::pair<uint64_t, SyllableSpan>;
    std::vector<Entry>::const_iterator At(uint64_t serial) const;

    std::vector<Entry> spans_;
};

// Slots of the accidental memory: staff positions 0 and below, then above.
constexpr int kAccidentalMemorySlots = 40;

// The values drawing a track reads back from its own earlier records. The staff keeps one per
// track across draws.
struct TrackDrawState {
    // Accidental shown last at each staff position slot of the measure being drawn; every
    // measure's contents start with none.
    int32_t accidentalMemory[kAccidentalMemorySlots] = {};
    // Visible index of the measure being drawn.
    int32_t drawnMeasure = 0;
    // Right end x (scrolled) of the last chord drawn in the system plus one line space; reset
    // at every system start and at the first measure of every draw.
    int32_t lastChordEndX = 0;
    // Measure numbers.
    PlayedPartCounter playedParts;
    // The heads of the line being drawn by position, while a chord's notes are drawn.
    const ChordNeighbours* drawnChord = nullptr;
    // Lines of the measure being drawn that have shown an accidental, sorted: their heads beside
    // the other voice move further.
    std::vector<const CKScoreNoteLine*> accidentalShown;
    // y of the beam that ends the stems of split tuplet groups of the measure being drawn, by line.
    std::unordered_map<const CKScoreNoteLine*, int32_t> tupletBeamY;
    // Where each note line's syllable was drawn last, by line serial; kept across draws.
    SyllableSpans syllables;

    // A measure's contents are drawn from what they hold alone, the same on every draw.
    void StartMeasure();

    void MarkAccidentalShown(const CKScoreNoteLine* line);
    bool ShowedAccidental(const CKScoreNoteLine* line) const;
    // The beam y a line's stem ends on, -1 for none.
    int32_t TupletBeamY(const CKScoreNoteLine* line) const;
    SyllableSpan DrawnSyllable(const CKScoreNoteLine& line) const;
};

// The state the track's staff keeps for it; null for a track without a staff.
TrackDrawState* DrawStateOf(const CKScoreTrack& track);

// Whether the line has shown an accidental in its track's draw state.
bool ShowedAccidental(const CKScoreTrack& track, const CKScoreNoteLine* line);
// The tuplet beam y the line's stem ends on in its track's draw state, -1 for none.
int32_t TupletBeamY(const CKScoreTrack& track, const CKScoreNoteLine* line);
// The visible index of the measure the track is drawing, 0 for a track without a staff.
int DrawnMeasure(const CKScoreTrack& track);
// Marks the measure as the one the track is drawing.
void StartDrawingMeasure(const CKScoreTrack& track, int visibleIndex);
// Where the line's syllable was drawn last in its track's draw state.
SyllableSpan DrawnSyllable(const CKScoreTrack& track, const CKScoreNoteLine& line);

#endif
