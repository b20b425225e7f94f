// Layout: the build passes of a song and its tracks and the layout passes of the staff, each run
// from its list in stage_orders.cpp.
#ifndef NOTARIX_LAYOUT_STAGE_ORDERS_H
#define NOTARIX_LAYOUT_STAGE_ORDERS_H

#include <functional>
#include <vector>

#include "score/base_track.h"

class CKMidiStaff;
class CKRelayoutPass;
class CKScoreTrack;
struct StaffLayout;

// The three builds of a track's notes, measures and notation.
enum class TrackBuild {
    Load,     // a song's track as it is loaded
    Rebuild,  // a track again after a transposition or a clef choice, keeping its marks
    Record,   // a record track after its notes changed
};

struct TrackBuildRequest {
    TrackBuild build = TrackBuild::Load;
    // Semitones, the written key and mode, and the verse a rebuild shows.
    int transpose = 0, keySig = 0, keyMode = 0, lyricGroup = 0;
    // When set, the notation steps of the track are recorded here.
    std::vector<CKBaseTrack::StageCall>* log = nullptr;
};

// Runs the track build list on one track of the staff.
void RunTrackBuild(const CKMidiStaff& staff, CKScoreTrack& track, const TrackBuildRequest& request);

// The load build of a derived copy that waited: run as the load would have run it, attaching
// lyrics with the load's lyric layers, then given the song's first key.
void RunWaitingCopyBuild(CKMidiStaff& staff, CKScoreTrack& track, const std::vector<int>& lyricLayers);

// Runs the song build list on a staff whose song data is set: the tracks are read, measured and,
// in the notation build mode, built; 0 when a step fails.
int RunSongBuild(CKMidiStaff& staff, const std::function<bool()>& readTracks);

// Parts of the layout list; a caller runs the parts it names.
enum LayoutPart : unsigned {
    kViewSizePart = 1,       // the view size
    kPagesPart = 2,          // style, line space and metrics of the pages
    kShownMeasuresPart = 4,  // which measures are shown
    kFontsPart = 8,          // the caller's fonts
    kMeasuresPart = 16,      // measures into systems and the page size
};
// LayoutPages: the pages with their shown measures.
constexpr unsigned kPageLayout = kPagesPart | kShownMeasuresPart;
// A relayout for a view size: every part.
constexpr unsigned kFullLayout = kViewSizePart | kPageLayout | kFontsPart | kMeasuresPart;

struct LayoutRequest {
    int viewWidth = 0, viewHeight = 0;
    // Courses asked for, the grade view's line space, whether the font handles stay, and whether
    // the course count is fixed.
    int courses = 6, lineSpaceHint = 0, keepFonts = 0, fixedCourses = 0;
    void* lists = nullptr;  // handed to the measure arrangement
    // Sets the text anchors and fills the font slots; without it the fonts are left as they are.
    std::function<void(StaffLayout&)> makeFonts;
};

// Runs the named parts of the layout list; pass, when given, is the shown-measures pass to use.
// Answers what the measures part answers (1 when it did not run).
int RunLayout(CKMidiStaff& staff, unsigned parts, const LayoutRequest& request, CKRelayoutPass* pass = nullptr);

#endif
