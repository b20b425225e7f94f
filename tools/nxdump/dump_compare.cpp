// Measure comparison (--compare), practice counters (--counters) and the notation of a
// recording track played against the file (--edit REC.mid --edit-track N --edit-from V).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "layout/midi_staff.h"
#include "midi/midi_archive.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream_ex.h"
#include "midi/score_data.h"
#include "midi/text_encoding.h"
#include "score/score_track.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {
namespace {

// After the notation dump, whose track objects these keys join.
constexpr int kCompareStepOrder = 45;

// Filled by the option handlers at the end and read once the step runs. An empty editFile means no
// edit is wanted, so editTrack and editFrom have no effect without --edit.
struct CompareOptions {
    bool compare = false;
    bool counters = false;
    std::string editFile;
    int editTrack = 0;
    int editFrom = 0;
};

// A function-local static is built on the first call, so the handlers and the step share one
// instance whatever the order of static initialization.
CompareOptions& Options() {
    static CompareOptions options;
    return options;
}

// The index is the track's position in staff.tracks. The non-const operator[] creates what is
// absent, so the keys join an existing track object or start a new one.
Json::Value& TrackOut(DumpContext& ctx, int i) { return ctx.root["notation"]["tracks"][i]; }

// Compares each visible part with the one before it: four visible parts give the pairs 0-1, 1-2
// and 2-3, and a track with one or none gets an empty array.
void DumpCompare(DumpContext& ctx, const CKMidiStaff& staff) {
    for (size_t i = 0; i < staff.tracks.size(); ++i) {
        const CKScoreTrack& track = *staff.tracks[i];
        Json::Value pairs(Json::arrayValue);
        const int visible = static_cast<int>(track.visibleParts.size());
        for (int v = 1; v < visible; ++v) {
            const CKScorePart* a = track.GetVisiblePart(v - 1);
            const CKScorePart* b = track.GetVisiblePart(v);
            Json::Value pair;
            pair["a"] = v - 1;
            pair["b"] = v;
            // Both calls take the same two parts and differ only in the last argument, so the
            // output shows where that argument changes the answer.
            pair["join"] = track.CanJoinParts(a, b, false);
            pair["joinExact"] = track.CanJoinParts(a, b, true);
            pair["lyrics"] = track.CompareLyricRows(a, b);
            pair["chords"] = track.SameChords(a, b);
            pairs.append(pair);
        }
        Json::Value& out = TrackOut(ctx, static_cast<int>(i));
        out["compare"] = pairs;
        // Unlike the pairs above, this loop runs over all parts, hidden ones included, so the
        // index into "parts" is the part index and not the visible position.
        for (size_t p = 0; p < track.parts.size(); ++p) {
            const CKScorePart& part = *track.parts[p];
            Json::Value& partOut = out["parts"][static_cast<int>(p)];
            // CountFirstEndingParts is given a visible position, which a part with a negative
            // visibleIndex does not have; such a part gets null instead of a count.
            partOut["passesBefore"] = part.visibleIndex >= 0 ? Json::Value(track.CountFirstEndingParts(part.visibleIndex))
                                                             : Json::Value();
        }
    }
}

void DumpCounters(DumpContext& ctx, const CKMidiStaff& staff) {
    for (size_t i = 0; i < staff.tracks.size(); ++i) {
        const CKScoreTrack& track = *staff.tracks[i];
        Json::Value counters;
        int from = 0;
        int to = 0;
        // A zero result means there is no range to report: the range is then null and the count 0,
        // while "hits" is written in both cases.
        if (track.GetNoteTickRange(&from, &to) != 0) {
            counters["tickRange"].append(from);
            counters["tickRange"].append(to);
            counters["notesInRange"] = track.CountNotesInRange(from, to);
        } else {
            counters["tickRange"] = Json::Value();
            counters["notesInRange"] = 0;
        }
        counters["hits"] = track.CountHitNotes();
        TrackOut(ctx, static_cast<int>(i))["counters"] = counters;
    }
}

// Returns null with *error set when the file does not open. The caller passes the mode the song
// itself was loaded with, so both are read alike.
std::shared_ptr<CMidiStreamEx> LoadStream(const std::string& path, int mode, std::string* error) {
    const std::u16string widePath = Utf8ToUtf16String(path.c_str());
    auto* file = new MidiFileStream;
    if (!file->Open(widePath.c_str(), MidiFileStream::kBinaryRead)) {
        // Nothing else holds the pointer yet, so a failed open has to delete the file here.
        delete file;
        *error = "cannot open " + path + " as a MIDI file";
        return nullptr;
    }
    auto stream = std::make_shared<CMidiStreamEx>();
    MidiArchive archive(file, 1, true);
    stream->Load(&archive, mode);
    return stream;
}

// The recorder's two pipeline runs (the second alone when the range starts at part 0).
void ArrangeRecording(CKScoreTrack& edit, int from) {
    // A range that starts later needs a run over the whole track first. Notes that sound across
    // the start of the range are shortened for that run only and get their full length back before
    // the second one.
    if (from > 0) {
        const int rangeStart = edit.parts[from]->startTick;
        std::vector<int> durations;
        // Every duration is saved, cut or not, because the restore below goes by index.
        for (auto& note : edit.notes) {
            durations.push_back(note->duration);
            // With rangeStart 1920, a note at 1800 lasting 240 would end at 2040 and is cut to
            // 120. A note that starts at 1920, or ends exactly there, is left alone.
            if (note->tick < rangeStart && note->tick + note->duration > rangeStart)
                note->duration = rangeStart - note->tick;
        }
        edit.visibleStart = 0;
        edit.visibleEnd = -1;
        for (int v = 0; v < 2; ++v) {
            edit.firstVisibleLine[v] = 0;
            edit.visibleLineCount[v] = -1;
        }
        edit.ArrangeEditNotation();
        // Relies on the run above keeping the number and order of edit.notes; otherwise lengths
        // would go to the wrong notes.
        for (size_t i = 0; i < durations.size(); ++i) edit.notes[i]->duration = durations[i];
    }
    edit.visibleStart = from;
    edit.visibleEnd = -1;
    // Only the counts are reset: firstVisibleLine keeps what the first run left, or its earlier
    // value when from is 0.
    for (int v = 0; v < 2; ++v) edit.visibleLineCount[v] = 0;
    edit.ArrangeEditNotation();
}

// Lays the recording's notes over the measures of the song and arranges them as an edit track. A
// recording without notes is no error: the empty track is still arranged and written to "edit".
bool DumpEdit(DumpContext& ctx, CKMidiStaff& staff) {
    const CompareOptions& options = Options();
    // The option parser only refuses negative numbers; the upper bound can be checked only now
    // that the song's tracks are known.
    if (options.editTrack < 0 || options.editTrack >= static_cast<int>(staff.tracks.size())) {
        ctx.error = "no track " + std::to_string(options.editTrack) + " to edit";
        return false;
    }
    auto recording = LoadStream(options.editFile, ctx.loadMode, &ctx.error);
    if (!recording) return false;
    CKMidiStaff played;
    played.UseViewSettings(staff.viewSettings);
    played.Initialize(1u);
    if (played.LoadMidiStream(recording.get()) == 0) {
        ctx.error = "cannot build a score from " + options.editFile;
        return false;
    }
    // Ticks are copied below without conversion. A quarter note of 480 ticks would last only an
    // eighth in a song with 960 ticks per quarter.
    if (played.scoreData->ticksPerQuarter != staff.scoreData->ticksPerQuarter) {
        ctx.error = options.editFile + " has another division";
        return false;
    }
    const CKScoreTrack* playedTrack = nullptr;
    // Takes the first track that has notes, since a format 1 file commonly opens with a track that
    // holds only tempo and meter.
    for (const auto& track : played.tracks) {
        if (!track->notes.empty()) {
            playedTrack = track.get();
            break;
        }
    }

    CKScoreTrack edit(&staff);
    // The source track is set before BuildParts, and the measures belong to the song's staff, not
    // to the recording.
    edit.sourceTrack = staff.tracks[options.editTrack].get();
    edit.BuildParts(true, 0);
    if (edit.parts.empty()) {
        ctx.error = "the song has no measures";
        return false;
    }
    if (playedTrack != nullptr) {
        for (const auto& source : playedTrack->notes) {
            const CKScorePart* part = edit.GetPartAtTick(source->tick, nullptr, true);
            // A tick outside every part falls back to the first part when negative and to the last
            // otherwise. The check for empty parts above keeps both indexes valid.
            if (part == nullptr) part = edit.GetPart(source->tick < 0 ? 0 : static_cast<int>(edit.parts.size()) - 1);
            auto* note = new CKScoreNote;
            note->flags = source->flags;
            // Only the start is snapped, using the grid of the part the note falls in; the
            // duration is copied as played.
            note->tick = edit.SnapTickToGrid(source->tick, part->startTick, part->beatTicks, edit.PartScale(part));
            note->duration = source->duration;
            note->key = source->key;
            note->velocity = source->velocity;
            // Comes after key is filled in; the spelling arguments are those of the song's
            // measure, not of the recording.
            note->SetPitch(part->keySig, edit.spellShift, part->keyMode);
            edit.InsertNote(note);
        }
    }
    // A number past the end means the last measure: with 8 parts, --edit-from 20 becomes 7.
    const int from = std::clamp(options.editFrom, 0, static_cast<int>(edit.parts.size()) - 1);
    ArrangeRecording(edit, from);

    Json::Value out;
    Json::Value voices(Json::arrayValue);
    // Each of the three arrays gets one entry per voice, so the same index reads the lines and
    // their visible range.
    for (int v = 0; v < 2; ++v) {
        Json::Value lines(Json::arrayValue);
        for (const auto& line : edit.noteLines[v]) lines.append(NoteLineJson(edit, *line));
        voices.append(lines);
        out["firstVisibleLine"].append(edit.firstVisibleLine[v]);
        out["visibleLineCount"].append(edit.visibleLineCount[v]);
    }
    out["voices"] = voices;
    ctx.root["edit"] = out;
    return true;
}

// Succeeds without touching the score when none of its options was given. The edit runs last and
// decides the result, so the other two outputs are already in ctx.root if it fails.
bool DumpComparisons(DumpContext& ctx) {
    const CompareOptions& options = Options();
    if (!options.compare && !options.counters && options.editFile.empty()) return true;
    CKMidiStaff* staff = LoadedStaff(ctx);
    if (staff == nullptr) {
        ctx.error = "no score to compare: give a MIDI file that loads";
        return false;
    }
    if (options.compare) DumpCompare(ctx, *staff);
    if (options.counters) DumpCounters(ctx, *staff);
    if (!options.editFile.empty()) return DumpEdit(ctx, *staff);
    return true;
}

// Accepts zero and up. The upper limit is left to DumpEdit, which rejects a track that is too high
// but clamps a measure.
bool ParseEditNumber(const std::vector<std::string>& args, int* value, std::string* error) {
    if (ParseInt(args[0], value) && *value >= 0) return true;
    *error = "not a track or measure number: " + args[0];
    return false;
}

// The initializer runs during static initialization, which is how the options and the step get
// registered without a call from elsewhere.
const bool registered = [] {
    RegisterOption({"--compare", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Options().compare = true;
                        return true;
                    }});
    RegisterOption({"--counters", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Options().counters = true;
                        return true;
                    }});
    RegisterOption({"--edit", 1, "REC.mid",
                    [](DumpContext&, const std::vector<std::string>& args, std::string*) {
                        Options().editFile = args[0];
                        return true;
                    }});
    RegisterOption({"--edit-track", 1, "N",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return ParseEditNumber(args, &Options().editTrack, error);
                    }});
    RegisterOption({"--edit-from", 1, "V",
                    [](DumpContext&, const std::vector<std::string>& args, std::string* error) {
                        return ParseEditNumber(args, &Options().editFrom, error);
                    }});
    RegisterStep({kCompareStepOrder, DumpComparisons});
    return true;
}();

}  // namespace
}  // namespace nxdump
