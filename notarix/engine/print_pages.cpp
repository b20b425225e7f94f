#include "engine/print_pages.h"

#include <algorithm>
#include <string>

#include "layout/midi_staff.h"
#include "midi/score_data.h"
#include "score/score_track.h"

namespace notarix {
namespace {

constexpr int kPrintPageHeight = 3508;
constexpr int kBottomReserveExtra = 40;
constexpr int kMinTitleBlock = 280;
constexpr int kTitleLineHeightEntry = 20;
constexpr int kCreditLineHeightEntry = 21;
constexpr int kKeyLineHeightEntry = 22;

int TitleLineCount(const CKMidiStaff& staff) {
    if (staff.scoreData == nullptr || !staff.scoreData->title) return 0;
    std::vector<std::string> lines;
    CKMidiStaff::SplitTitleLines(staff.scoreData->title->c_str(), &lines);
    return static_cast<int>(lines.size());
}

}  // namespace

std::vector<PrintPage> ComputePrintPages(CKMidiStaff& staff) {
    std::vector<PrintPage> pages;
    CKScoreTrack* track = staff.VisibleTrack(0);
    if (track == nullptr || track->systemStarts.empty()) return pages;
    const int systems = static_cast<int>(track->systemStarts.size());
    for (int i = 0; i < staff.VisibleTrackCount(false); ++i)
        if (CKScoreTrack* shown = staff.VisibleTrack(i))
            for (int s = 0; s < systems; ++s) shown->SetSystemTop(s);
    const StaffLayout& layout = staff.layout;
    const int usable = kPrintPageHeight - layout.topMargin - (layout.bottomMargin + kBottomReserveExtra);
    const int y0 = std::max(TitleLineCount(staff) * layout.printStyle[kTitleLineHeightEntry] +
                                layout.printStyle[kCreditLineHeightEntry] + layout.printStyle[kKeyLineHeightEntry],
                            kMinTitleBlock);
    int running = y0;
    int start = 0;
    const int savedSystem = track->curSystem;
    for (int s = 0; s < systems; ++s) {
        track->curSystem = s;
        const int height = track->GetTotalHeight();
        running += height;
        if (running > usable && running > height) {
            const int content = running - height - (pages.empty() ? y0 : 0);
            pages.push_back({start, content});
            start += content;
            running = height;
        }
    }
    track->curSystem = savedSystem;
    pages.push_back({start, running});
    return pages;
}

}  // namespace notarix
