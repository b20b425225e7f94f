/*
 * Turns one page of a MIDI file into drawing records; nothing is painted here. One staff object
 * carries the request through a fixed order: settings and font, song, tracks, maximum size,
 * layout, then drawing into item lists. Print and screen requests share the early steps and part
 * at the layout, where a print page comes from a computed list and a screen page from a time. Each
 * failure sets the error text and returns false before the output is touched.
 */
#include "tools/nxrender/song_page.h"

#include <memory>
#include <string>

#include "engine/print_pages.h"
#include "engine/relayout.h"
#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "layout/note_item_list.h"
#include "midi/load_problem.h"
#include "midi/midi_archive.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream_ex.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/score_part.h"
#include "score/score_track.h"
#include "tools/nxdump/screen_page_time.h"

namespace nxrender {
namespace {

// Fixed size of a print page; the width and height of a request count only for screen pages.
constexpr int kPrintWidth = 2480;
constexpr int kPrintHeight = 3508;

std::unique_ptr<CMidiStreamEx> LoadStream(const std::string& path, std::string* error) {
    const std::u16string wide = Utf8ToUtf16String(path.c_str());
    auto* file = new MidiFileStream;
    if (!file->Open(wide.c_str(), MidiFileStream::kBinaryRead)) {
        *error = "cannot load " + path + ": " + LoadProblemText(OpenFileProblem(file->OpenError()));
        // The message above still reads the open error from this object, so it goes only now.
        delete file;
        return nullptr;
    }
    auto stream = std::make_unique<CMidiStreamEx>();
    MidiArchive archive(file, 1, true);
    // The result is not looked at here; a song that cannot be built shows up when DrawSongPage
    // gets 0 from LoadMidiStream.
    stream->Load(&archive, 3);
    return stream;
}

void CopyItems(const NoteItemList& list, DrawnPage* out) {
    out->items.clear();
    for (size_t i = 0; i < list.Count(); ++i) out->items.push_back(list.Item(i));
    out->width = list.width;
    out->height = list.height;
}

}  // namespace

// Loads the font into a short-lived staff just to learn its path, which is copied out before the
// staff goes.
bool LoadNotationFont(std::string* fontPath, std::string* error) {
    CKMidiStaff staff;
    staff.UseViewSettings(&notarix::Settings());
    if (!staff.LoadMusicFont()) {
        *error = "cannot load GLYVANTA.ttf and GLYVANTA.idx from the font folder (--font-dir) or ttf/ beside libnotarix.so";
        return false;
    }
    *fontPath = staff.musicFont.musicFontPath;
    return true;
}

bool DrawSongPage(const PageRequest& request, DrawnPage* out, std::string* error) {
    const std::unique_ptr<CMidiStreamEx> stream = LoadStream(request.midiPath, error);
    if (!stream) return false;
    CKMidiStaff staff;
    staff.UseViewSettings(&notarix::Settings());
    staff.Initialize(1u);
    if (!staff.LoadMusicFont()) {
        *error = "cannot load the notation font";
        return false;
    }
    if (staff.LoadMidiStream(stream.get()) == 0) {
        *error = "cannot load " + request.midiPath + ": " +
                 LoadProblemText(FailedBuildProblem(staff.loadProblem, stream->ReadDamage().track));
        return false;
    }
    const int shown = request.tracks.empty()
                          ? staff.SelectDefaultTracks()
                          : staff.SetVisibleTracks(request.tracks.data(), static_cast<int>(request.tracks.size()));
    if (shown == 0) {
        *error = request.midiPath + " has no track to show";
        return false;
    }
    staff.SetStyleOptions(0, 1, 0, 1, 0);
    // Must be set before RelayoutStaff, since the maximum caps the line space.
    staff.layout.maxWidth = request.maxWidth;
    staff.layout.maxHeight = request.maxHeight;
    NoteItemList list;
    list.viewSettings = staff.viewSettings;
    if (request.print) {
        staff.layout.layoutFlags = StaffLayout::kPrint;
        staff.SetPrintLayout(0, 0, 1, 0, 3, 1);
        notarix::RelayoutStaff(staff, kPrintWidth, kPrintHeight);
        const std::vector<notarix::PrintPage> pages = notarix::ComputePrintPages(staff);
        // With 3 pages, 1 to 3 pass and page 3 reads pages[2]; an empty list refuses every number.
        if (request.page < 1 || request.page > static_cast<int>(pages.size())) {
            *error = "no print page " + std::to_string(request.page) + " (the song has " +
                     std::to_string(pages.size()) + ")";
            return false;
        }
        const notarix::PrintPage& page = pages[request.page - 1];
        staff.layout.viewOrigin[1] = page.start;
        // The box starts above the page by the top margin: start 1000, margin 100 and height 900
        // give 900 to 1900.
        const ItemBox rect{0, page.start - staff.layout.topMargin, kPrintWidth, page.start + page.height};
        staff.DrawPrintPage(&list, &list, 0, &rect);
        CopyItems(list, out);
        // Replaces the list's own size, just copied, with the full page.
        out->width = kPrintWidth;
        out->height = kPrintHeight;
        return true;
    }
    notarix::RelayoutStaff(staff, request.width, request.height);
    const int time = nxdump::ScreenPageTime(staff, request.page);
    if (time < 0) {
        *error = "no screen page " + std::to_string(request.page);
        return false;
    }
    // DrawPage fills three lists, but only the records of the first reach the caller.
    NoteItemList wipe, third;
    wipe.viewSettings = third.viewSettings = staff.viewSettings;
    staff.DrawPage(time, &list, &wipe, &third, nullptr);
    CopyItems(list, out);
    out->time = time;
    return true;
}

}  // namespace nxrender
