// --page N, --page-at MS, --part M, --pos MS and --pages: the records of drawn pages.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/print_pages.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "midi/mng_tempo.h"
#include "midi/score_data.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tools/nxdump/note_item_json.h"
#include "tools/nxdump/nxdump.h"
#include "tools/nxdump/page_dump.h"
#include "tools/nxdump/screen_page_time.h"

namespace nxdump {
namespace {

// Draws chosen print or screen pages and writes their items as JSON, and turns a play time into
// cursor and wipe positions. The option handlers fill one shared PageChoices, which PageWanted and
// DumpPage read, so the options must be parsed before either is called. DumpPage calls OnePage
// once, or page after page for --pages. Drawing leaves its results in the staff as well as in the
// item lists, so OnePage copies them to JSON before another page is drawn.
struct PageChoices {
    int page = 0;
    bool allPages = false;
    bool pageAtGiven = false;
    int pageAt = 0;
    bool partGiven = false;
    int part = 0;
    bool posGiven = false;
    int pos = 0;
};

PageChoices& Choices() {
    static PageChoices choices;
    return choices;
}

// With --part, items whose tag1 differs are dropped, so a position in the JSON array need not be
// the item's index in the list.
Json::Value Items(const NoteItemList& list, const PageChoices& c) {
    Json::Value items(Json::arrayValue);
    for (size_t i = 0; i < list.Count(); ++i) {
        const NoteItem& item = list.Item(i);
        if (c.partGiven && item.tag1 != c.part) continue;
        items.append(NoteItemJson(item));
    }
    return items;
}

bool PageArgument(const std::vector<std::string>& args, int* value, std::string* error) {
    if (ParseInt(args[0], value)) return true;
    *error = "not a number: " + args[0];
    return false;
}

// Draws page `number` (or the page at c.pageAt) into a JSON page record.
Json::Value OnePage(CKMidiStaff& staff, bool print, int number, const PageChoices& c) {
    Json::Value page;
    NoteItemList list, wipe, third;
    // Each list takes over the staff's view settings before anything is drawn into it.
    for (NoteItemList* each : {&list, &wipe, &third}) each->viewSettings = staff.viewSettings;
    // Stays -1 for print pages, which are found by number and not by time.
    int time = -1;
    if (print) {
        const std::vector<notarix::PrintPage> pages = notarix::ComputePrintPages(staff);
        // Page numbers start at 1, the vector at 0.
        const int index = number - 1;
        // The staff may still hold the courses of an earlier page. They are cleared first, so a
        // number past the last page reports none.
        staff.courses.clear();
        if (index < static_cast<int>(pages.size())) {
            const notarix::PrintPage& p = pages[index];
            staff.layout.viewOrigin[1] = p.start;
            // Starts one top margin above the page: with start 3000, margin 100 and height 3300 it
            // runs from 2900 to 6300.
            const ItemBox rect{0, p.start - staff.layout.topMargin, 2480, p.start + p.height};
            list.Clear();
            staff.DrawPrintPage(&list, &list, 0, &rect);
        }
    } else {
        // A time from --page-at wins over the page number. A negative time means there is no page
        // to draw, so the item list stays empty.
        time = c.pageAtGiven ? c.pageAt : ScreenPageTime(staff, number);
        if (time >= 0) staff.DrawPage(time, &list, &wipe, &third, nullptr);
        else staff.courses.clear();
    }
    // A page picked by time has no known number, so null is written.
    page["number"] = c.pageAtGiven ? Json::Value() : Json::Value(number);
    page["time"] = time;
    Json::Value courses(Json::arrayValue);
    for (int s : staff.courses) courses.append(s);
    page["courses"] = courses;
    page["drawFirstPart"] = staff.layout.drawFirstPart;
    page["drawLastPart"] = staff.layout.drawLastPart;
    page["width"] = list.width;
    page["height"] = list.height;
    page["items"] = Items(list, c);
    // The key appears only when the draw put something in the third list; the test is made before
    // the --part filter.
    if (third.Count() > 0) page["third"] = Items(third, c);
    return page;
}

}  // namespace

// --part and --pos count as well, so either of them works without a page option.
bool PageWanted() {
    const PageChoices& c = Choices();
    return c.page > 0 || c.allPages || c.pageAtGiven || c.partGiven || c.posGiven;
}

// --pages takes precedence over the single-page options, while "pos" is written in addition to
// either. The print flag affects only the pages.
void DumpPage(CKMidiStaff& staff, bool print, Json::Value* root) {
    const PageChoices& c = Choices();
    if (c.allPages) {
        // Pages until one draws nothing; a bound keeps a broken layout from running on.
        Json::Value pages(Json::arrayValue);
        for (int number = 1; number <= 1000; ++number) {
            Json::Value page = OnePage(staff, print, number, c);
            if (page["items"].empty()) break;
            pages.append(page);
        }
        (*root)["pages"] = pages;
    } else if (c.page > 0 || c.pageAtGiven || c.partGiven) {
        (*root)["page"] = OnePage(staff, print, std::max(c.page, 1), c);
    }
    if (c.posGiven) {
        Json::Value pos;
        const ScoreData* song = staff.scoreData.get();
        // Without tempo entries the time cannot be turned into a tick, so -1 is passed on and also
        // written.
        const int tick = song != nullptr && song->tempoMap != nullptr && !song->tempoMap->entries.empty()
                             ? song->tempoMap->TimeToTick(c.pos)
                             : -1;
        ItemPoint cursor{0, 0}, wipe{0, 0};
        // The cursor is found from the tick and the wipe from the time itself, so the two points
        // can differ.
        staff.ClockToPos(tick, &cursor);
        staff.TimeToPos(c.pos, &wipe);
        pos["time"] = c.pos;
        pos["tick"] = tick;
        pos["cursor"]["x"] = cursor.x;
        pos["cursor"]["y"] = cursor.y;
        pos["wipe"]["x"] = wipe.x;
        pos["wipe"]["y"] = wipe.y;
        (*root)["pos"] = pos;
    }
}

namespace {

const bool registered = [] {
    RegisterOption({"--page", 1, "N", [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        if (!PageArgument(args, &Choices().page, error)) return false;
                        // The lower bound also keeps 0 free to mean that no page was asked for.
                        if (Choices().page >= 1) return true;
                        *error = "page numbers start at 1: " + args[0];
                        return false;
                    }});
    RegisterOption({"--pages", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Choices().allPages = true;
                        return true;
                    }});
    RegisterOption({"--page-at", 1, "MS",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        // Needs its own flag because 0 is a valid time and cannot stand for "not
                        // given".
                        Choices().pageAtGiven = true;
                        return PageArgument(args, &Choices().pageAt, error);
                    }});
    RegisterOption({"--part", 1, "M", [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        Choices().partGiven = true;
                        return PageArgument(args, &Choices().part, error);
                    }});
    RegisterOption({"--pos", 1, "MS", [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        Choices().posGiven = true;
                        return PageArgument(args, &Choices().pos, error);
                    }});
    return true;
}();

}  // namespace
}  // namespace nxdump
