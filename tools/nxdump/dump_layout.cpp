// The laid-out score: sizes, systems and measures of a screen view or a print page, and the
// staff's tracks, KEY marker, title lines and lude marks.
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/print_pages.h"
#include "engine/relayout.h"
#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/midi_stream_ex.h"
#include "midi/mng_lude.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tools/nxdump/nxdump.h"
#include "tools/nxdump/nxdump_measurer.h"
#include "tools/nxdump/page_dump.h"

namespace nxdump {
namespace {

// After the notation steps.
constexpr int kLayoutStepOrder = 50;
// With --print this size goes to the relayout in place of the --layout width and height.
constexpr int kPrintWidth = 2480;
constexpr int kPrintHeight = 3508;

// Holds the command line choices until DumpLayout runs. The initial values are what applies when
// an option is absent.
struct LayoutChoices {
    bool layout = false;
    bool print = false;
    bool staff = false;
    int reflow = 0;
    int width = 1024;
    int height = 720;
    int maxWidth = 1262;
    int maxHeight = 695;
    int courses = 0;
    int spacing = 1;
    int measuresPerLine = 0;
    // Kept apart from the list because an empty list can be a real choice: --tracks with an empty
    // argument still goes to SetVisibleTracks, while no --tracks selects the default tracks.
    bool tracksGiven = false;
    std::vector<int> tracks;
    bool lines = false;
};

// One instance for handlers and step, created on the first call.
LayoutChoices& Choices() {
    static LayoutChoices choices;
    return choices;
}

// Splits at the first x, so 1024x720 gives 1024 and 720. Zero is accepted, negative numbers are
// not. On failure *width may already hold the new value.
bool ParseSize(const std::string& text, int* width, int* height, std::string* error) {
    const size_t x = text.find('x');
    // The npos test has to come first: npos + 1 wraps to 0, and the whole text would then be
    // parsed as the height.
    if (x == std::string::npos || !ParseInt(text.substr(0, x), width) || !ParseInt(text.substr(x + 1), height) ||
        *width < 0 || *height < 0) {
        *error = "not a size WxH: " + text;
        return false;
    }
    return true;
}

// Appends to *out, so the caller clears it first. A trailing comma adds nothing: "0,2," gives 0
// and 2, as "0,2" does. Items before a bad one stay in the list.
bool ParseList(const std::string& text, std::vector<int>* out, std::string* error) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int value = 0;
        if (!ParseInt(item, &value)) {
            *error = "not a track list: " + text;
            return false;
        }
        out->push_back(value);
    }
    return true;
}

bool IntArgument(const std::vector<std::string>& args, int* value, std::string* error) {
    if (ParseInt(args[0], value)) return true;
    *error = "not a number: " + args[0];
    return false;
}

Json::Value IntArray(const std::vector<int32_t>& values) {
    Json::Value out(Json::arrayValue);
    for (int32_t v : values) out.append(v);
    return out;
}

// A track without a name gives null, which keeps it apart from one whose name is empty.
Json::Value TrackName(const CKScoreTrack& track) {
    return track.name ? Json::Value(ValidUtf8(*track.name)) : Json::Value();
}

// Copies the numbers as they stand at the call, so it belongs after the relayout.
Json::Value LayoutJson(const CKMidiStaff& staff) {
    const StaffLayout& l = staff.layout;
    Json::Value out;
    out["viewWidth"] = l.viewWidth;
    out["viewHeight"] = l.viewHeight;
    out["layoutFlags"] = l.layoutFlags;
    out["currentSize"] = l.currentSize;
    out["staffFontSize"] = l.staffFontSize;
    out["noteFontSize"] = l.noteFontSize;
    out["systemIndent"] = l.systemIndent;
    out["systemWidth"] = l.systemWidth;
    out["systemHeight"] = l.systemHeight;
    out["tracksPerSystem"] = l.tracksPerSystem;
    out["coursesPerPage"] = l.coursesPerPage;
    out["visiblePartCount"] = l.visiblePartCount;
    out["systemCount"] = l.systemCount;
    out["totalWidth"] = l.totalWidth;
    out["totalHeight"] = l.totalHeight;
    out["leftMargin"] = l.leftMargin;
    out["topMargin"] = l.topMargin;
    out["rightMargin"] = l.rightMargin;
    out["bottomMargin"] = l.bottomMargin;
    out["spacingMode"] = l.spacingMode;
    return out;
}

void AddShownTracks(CKMidiStaff& staff, Json::Value* out) {
    Json::Value tracks(Json::arrayValue);
    // k is a position among the shown tracks, and auxList[k] is the track number reported for it.
    // A null track is skipped, so an entry's place in the array can differ from k.
    for (int k = 0; k < staff.VisibleTrackCount(false); ++k) {
        const CKScoreTrack* track = staff.VisibleTrack(k);
        if (track == nullptr) continue;
        Json::Value t;
        t["track"] = staff.auxList[k];
        t["name"] = TrackName(*track);
        t["lineSpace"] = track->lineSpace;
        t["height"] = track->height;
        t["systemStarts"] = IntArray(track->systemStarts);
        tracks.append(t);
    }
    (*out)["tracks"] = tracks;
    Json::Value parts(Json::arrayValue);
    Json::Value pages(Json::arrayValue);
    // Measures and pages are read from the first shown track alone. Without one, both arrays stay
    // empty.
    if (const CKScoreTrack* first = staff.VisibleTrack(0)) {
        for (int v = 0; v < static_cast<int>(first->visibleParts.size()); ++v) {
            const CKScorePart* part = first->GetVisiblePart(v);
            Json::Value p;
            p["visible"] = v;
            // Two numberings meet here: v counts the visible measures, while visibleParts[v] is
            // the index among all parts of the track.
            p["part"] = first->visibleParts[v];
            p["startTick"] = part->startTick;
            p["length"] = part->length;
            p["x"] = part->x;
            p["width"] = part->width;
            p["leadIn"] = part->leadIn;
            p["extraLeadIn"] = part->extraLeadIn;
            p["keySigWidth"] = part->keySigWidth;
            p["timeSigWidth"] = part->timeSigWidth;
            p["clefChangeWidth"] = part->clefChangeWidth;
            p["system"] = first->GetSystemOfPart(v);
            parts.append(p);
        }
        // The minimum of 1 keeps the loop below moving; a step of 0 would never end.
        const int perPage = std::max(staff.layout.coursesPerPage, 1);
        const int systems = static_cast<int>(first->systemStarts.size());
        // Five systems at two per page give [0,1], [2,3] and [4]; the last page takes what is
        // left.
        for (int s = 0; s < systems; s += perPage) {
            Json::Value page(Json::arrayValue);
            for (int k = s; k < systems && k < s + perPage; ++k) page.append(k);
            pages.append(page);
        }
    }
    (*out)["parts"] = parts;
    (*out)["pages"] = pages;
}

// Returns the first text present, in the order title, subtitle, first track name, or null for
// other formats or when none is set. A present but empty text still wins. The pointer leads into
// song and is valid only as long as song is.
const std::optional<std::string>* ChosenTitle(const ScoreData& song) {
    if (song.format != 0 && song.format != 1) return nullptr;
    for (const auto* text : {&song.title, &song.subTitle, &song.firstTrackName})
        if (text->has_value()) return text;
    return nullptr;
}

Json::Value StaffJson(CKMidiStaff& staff) {
    Json::Value out;
    Json::Value tracks(Json::arrayValue);
    for (size_t i = 0; i < staff.tracks.size(); ++i) {
        const CKScoreTrack& track = *staff.tracks[i];
        Json::Value t;
        t["index"] = static_cast<int>(i);
        t["name"] = TrackName(track);
        t["flags"] = track.flags;
        t["voice"] = track.voice;
        t["shown"] = track.shown;
        tracks.append(t);
    }
    out["tracks"] = tracks;
    Json::Value marker;
    std::string text;
    marker["found"] = staff.FindKeyMarker(&text);
    // The parsed fields are added only when a marker was found; otherwise the object holds just
    // "found": false.
    if (marker["found"].asBool()) {
        bool minor = false;
        int32_t original = 0, male = 0, female = 0;
        staff.ParseKeyMarker(&minor, &original, &male, &female);
        marker["text"] = ValidUtf8(text);
        marker["minor"] = minor;
        marker["original"] = original;
        marker["male"] = male;
        marker["female"] = female;
    }
    out["keyMarker"] = marker;
    Json::Value lines(Json::arrayValue);
    // The pointer leads to an optional that ChosenTitle has checked, hence the second dereference.
    // Without a title the array stays empty.
    if (const auto* title = ChosenTitle(*staff.scoreData)) {
        std::vector<std::string> split;
        CKMidiStaff::SplitTitleLines((*title)->c_str(), &split);
        for (const std::string& line : split) lines.append(ValidUtf8(line));
    }
    out["titleLines"] = lines;
    Json::Value ludes(Json::arrayValue);
    // A song may have no lude list at all; the result is then the same empty array as for an empty
    // list.
    if (staff.scoreData->ludes)
        for (const auto& entry : staff.scoreData->ludes->entries) {
            Json::Value e;
            e["start"] = entry->start;
            e["end"] = entry->end;
            e["kind"] = entry->type;
            e["text"] = entry->label ? Json::Value(ValidUtf8(*entry->label)) : Json::Value();
            ludes.append(e);
        }
    out["ludes"] = ludes;
    return out;
}

// Builds a staff of its own from ctx.stream, then selects tracks, applies style and limits, lays
// it out and collects the result. The order matters: the relayout works on what was set before it,
// and the JSON is read from what it leaves behind.
bool DumpLayout(DumpContext& ctx) {
    LayoutChoices& c = Choices();
    const bool pageWanted = PageWanted();
    // A page dump needs a layout, so asking for one alone turns on a screen layout. Its size, 1262
    // by 695, equals the default maximum and replaces the default of 1024 by 720.
    if (pageWanted && !c.layout && !c.print) {
        c.layout = true;
        c.width = 1262;
        c.height = 695;
    }
    const bool layoutWanted = c.layout || c.print;
    if (!layoutWanted && !c.staff) return true;
    // Without a file there is nothing to lay out; a file that gives no layout is a failed step.
    auto nothing = [&](const std::string& why) {
        // The keys that were asked for appear as null even when nothing could be laid out.
        if (layoutWanted) ctx.root["layout"] = Json::Value();
        if (c.staff) ctx.root["staff"] = Json::Value();
        if (!ctx.hasFile) return true;
        ctx.error = why;
        return false;
    };
    const std::string notLoaded = "the engine does not load " + ctx.file;
    if (!ctx.stream) return nothing(notLoaded);
    // Installed before the staff is created, so that loading and layout both run with it in place.
    UseFixedMeasurer();
    CKMidiStaff staff;
    staff.UseViewSettings(&notarix::Settings());
    staff.Initialize(1u);
    // A missing notation font ends the step even when only --staff was asked for.
    if (!staff.LoadMusicFont()) return nothing("the notation font does not load");
    if (staff.LoadMidiStream(ctx.stream.get()) == 0) return nothing(LoadFailure(ctx, staff));
    if (c.tracksGiven) staff.SetVisibleTracks(c.tracks.data(), static_cast<int>(c.tracks.size()));
    else staff.SelectDefaultTracks();
    // Written before the title override and the relayout, so "titleLines" shows the song's own
    // texts and not a title given on the command line.
    if (c.staff) ctx.root["staff"] = StaffJson(staff);
    if (!layoutWanted) return true;

    if (View().titleGiven) staff.scoreData->title = View().title;
    staff.SetStyleOptions(View().viewStyle, View().noteScale, 0, c.spacing, c.measuresPerLine);
    // The limits must be in place before RelayoutStaff runs.
    staff.layout.maxWidth = c.maxWidth;
    staff.layout.maxHeight = c.maxHeight;
    int width = c.width, height = c.height;
    if (c.print) {
        // Assigns the flags rather than adding one, so any earlier layout flags are dropped before
        // the print settings are made.
        staff.layout.layoutFlags = StaffLayout::kPrint;
        // The only place where reflow is used, so --reflow changes nothing without --print.
        staff.SetPrintLayout(View().viewStyle, View().noteScale, 1, c.reflow, 3, 1);
        width = kPrintWidth;
        height = kPrintHeight;
    }
    notarix::RelayoutOptions options;
    options.fixedCourses = c.courses;
    notarix::RelayoutStaff(staff, width, height, options);
    // Taken before the page is drawn, whereas the note lines further down are read after it.
    Json::Value out = LayoutJson(staff);
    AddShownTracks(staff, &out);
    if (c.print) {
        Json::Value pages(Json::arrayValue);
        // Computed from the finished print layout. These are the start and height of each page,
        // unlike "pages", which lists system numbers.
        for (const notarix::PrintPage& page : notarix::ComputePrintPages(staff)) {
            Json::Value p;
            p["start"] = page.start;
            p["height"] = page.height;
            pages.append(p);
        }
        out["printPages"] = pages;
    }
    // Writes into ctx.root itself, not into out, and has to run before the note lines are
    // collected.
    if (pageWanted) DumpPage(staff, c.print, &ctx.root);
    // The note lines of the shown tracks as the layout and the drawing left them.
    if (c.lines) {
        Json::Value shown(Json::arrayValue);
        for (int k = 0; k < staff.VisibleTrackCount(false); ++k) {
            const CKScoreTrack* track = staff.VisibleTrack(k);
            if (track == nullptr) continue;
            Json::Value voices(Json::arrayValue);
            // The outer array has one entry per voice, so a voice without lines still appears as
            // an empty array.
            for (const auto& lines : track->noteLines) {
                Json::Value voice(Json::arrayValue);
                for (const auto& line : lines) voice.append(NoteLineJson(*track, *line));
                voices.append(voice);
            }
            Json::Value t;
            t["track"] = staff.auxList[k];
            t["flags"] = track->flags;
            t["voices"] = voices;
            shown.append(t);
        }
        out["lines"] = shown;
    }
    // Stored only at the end, so a step that fails earlier leaves null under "layout" and not a
    // partial result.
    ctx.root["layout"] = out;
    return true;
}

// Evaluated during static initialization, which registers the options and the step before main
// uses them.
const bool registered = [] {
    RegisterOption({"--layout", 1, "WxH",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        Choices().layout = true;
                        return ParseSize(args[0], &Choices().width, &Choices().height, error);
                    }});
    RegisterOption({"--print", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Choices().print = true;
                        return true;
                    }});
    RegisterOption({"--reflow", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Choices().reflow = 1;
                        return true;
                    }});
    RegisterOption({"--courses", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return IntArgument(args, &Choices().courses, error);
                    }});
    // Changes the shared engine settings at once instead of Choices, so the effect is not limited
    // to this step. Both courseFit entries are cleared together with turning autoCourses on.
    RegisterOption({"--auto-courses", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        notarix::Settings().autoCourses = true;
                        notarix::Settings().courseFit[0] = notarix::Settings().courseFit[1] = false;
                        return true;
                    }});
    RegisterOption({"--spacing", 1, "M",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return IntArgument(args, &Choices().spacing, error);
                    }});
    RegisterOption({"--measures-per-line", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return IntArgument(args, &Choices().measuresPerLine, error);
                    }});
    RegisterOption({"--max", 1, "WxH",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return ParseSize(args[0], &Choices().maxWidth, &Choices().maxHeight, error);
                    }});
    RegisterOption({"--tracks", 1, "i,j",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        Choices().tracksGiven = true;
                        // ParseList appends, so without this a second --tracks would add to the
                        // first instead of replacing it.
                        Choices().tracks.clear();
                        return ParseList(args[0], &Choices().tracks, error);
                    }});
    RegisterOption({"--lines", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Choices().lines = true;
                        return true;
                    }});
    RegisterOption({"--staff", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Choices().staff = true;
                        return true;
                    }});
    RegisterStep({kLayoutStepOrder, DumpLayout});
    return true;
}();

}  // namespace
}  // namespace nxdump
