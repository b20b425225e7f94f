// Engine: page breaks of the print layout, stacking systems on A4 pages below the title block.
#include "engine/print_pages.h"

#include <string>

#include "layout/midi_staff.h"
#include "layout/song_header.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace notarix {
namespace {

// Turns a laid-out staff into print pages. ComputePrintPages reads the system heights of the first
// shown track, PrintTitleBlock works out the room the title takes, and BreakPrintPages does the
// stacking from numbers alone. The staff must already be laid out for print, since heights and
// margins are read from it.
int TitleLineCount(const CKMidiStaff& staff) {
    if (staff.scoreData == nullptr || !staff.scoreData->title) return 0;
    std::vector<std::string> lines;
    CKMidiStaff::SplitTitleLines(staff.scoreData->title->c_str(), &lines);
    return static_cast<int>(lines.size());
}

}  // namespace

// Heights 1000, 1000 and 1000 with usable height 2500 and title block 300 run to 1300, 2300 and
// 3300, so the third system opens page two: {0, 2000} and {2000, 1000}. With no systems, one page
// as high as the title block remains.
std::vector<PrintPage> BreakPrintPages(const std::vector<int>& systemHeights, int usableHeight, int titleBlock) {
    std::vector<PrintPage> pages;
    int running = titleBlock;
    int start = 0;
    int systemsOnPage = 0;
    for (int height : systemHeights) {
        running += height;
        if (running > usableHeight && systemsOnPage > 0) {
            const int content = running - height - (pages.empty() ? titleBlock : 0);
            pages.push_back({start, content});
            start += content;
            running = height;
            systemsOnPage = 0;
        }
        ++systemsOnPage;
    }
    pages.push_back({start, running});
    return pages;
}

int PrintTitleBlock(const CKMidiStaff& staff) {
    return FirstPrintSystemY(staff.layout, TitleLineCount(staff));
}

std::vector<PrintPage> ComputePrintPages(CKMidiStaff& staff) {
    CKScoreTrack* track = staff.VisibleTrack(0);
    if (track == nullptr) return {};
    const int systems = static_cast<int>(track->systemStarts.size());
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
        if (CKScoreTrack* shown = staff.VisibleTrack(i))
            for (int s = 0; s < systems; ++s) shown->SetSystemTop(s);
    std::vector<int> heights;
    heights.reserve(systems);
    // GetTotalHeight is asked for one system at a time through curSystem, so the track's own value
    // is put back afterwards.
    const int savedSystem = track->curSystem;
    for (int s = 0; s < systems; ++s) {
        track->curSystem = s;
        heights.push_back(track->GetTotalHeight());
    }
    track->curSystem = savedSystem;
    const StaffLayout& layout = staff.layout;
    return BreakPrintPages(heights, kPrintPageHeight - layout.topMargin - layout.bottomMargin, PrintTitleBlock(staff));
}

}  // namespace notarix
