// The score view's part of opening a song and of following the play time, as the shell runs
// them (the transport will call these from the manager).
#ifndef LUMETTO_VIEWS_SCORE_SONG_H
#define LUMETTO_VIEWS_SCORE_SONG_H

#include <QString>

class StaffImage;
class StaffView;

struct LeadIn {
    int startMs = -1;
    int lastBeatMs = -1;
};

// Loads the song into the engine and the view and draws it at 0; false when the engine
// cannot load it (the view then shows no song).
bool openSongInView(StaffView& view, StaffImage* item, const QString& path, LeadIn* leadIn);

// One play-time update of the score: a new page, the play cursor and the lead-in countdown
// when a beat or the cursor moved on. True when something was drawn.
bool followTimeInView(StaffView& view, StaffImage* item, int timeMs);

#endif
