// The score tracks the staff builds from the file: roles, aligned chords, tracks, measures,
// notes, grace notes and marks.
#include <memory>
#include <string>

#include "layout/midi_staff.h"
#include "midi/midi_stream_ex.h"
#include "midi/score_data.h"
#include "score/score_track.h"
#include "tools/nxdump/notation_stage_fields.h"
#include "tools/nxdump/nxdump.h"
#include "tools/nxdump/placement_fields.h"

namespace nxdump {
namespace {

// After the song-data steps.
constexpr int kNotationStepOrder = 40;

// Set by --notation and read when the step runs. The function-local static is created on first
// use, so the order of static initialization does not matter.
bool& Wanted() {
    static bool wanted = false;
    return wanted;
}

// Set by --stages, independently of --notation. With --stages alone, a track record holds just its
// index and its stage calls.
bool& StagesWanted() {
    static bool wanted = false;
    return wanted;
}

// The caller must pass a count that the array really has, since nothing here can check it.
Json::Value Ints(const int32_t* values, int count) {
    Json::Value out(Json::arrayValue);
    for (int i = 0; i < count; ++i) out.append(values[i]);
    return out;
}

// The same fields as the markup dump's marks.
Json::Value MarkJson(const ScoreMark* mark) {
    // A note without a mark gets a JSON null, so the "mark" key is present either way.
    if (mark == nullptr) return Json::Value();
    Json::Value out;
    out["startTick"] = mark->startTick;
    out["endTick"] = mark->endTick;
    out["noteDuration"] = mark->noteDuration;
    // The casts choose the unsigned JSON type, so a flag word with its top bit set is written as a
    // positive number.
    out["A"] = Json::UInt(mark->flagsA);
    out["B"] = Json::UInt(mark->flagsB);
    out["C"] = Json::UInt(mark->flagsC);
    out["D"] = Json::UInt(mark->flagsD);
    out["value"] = mark->value;
    return out;
}

// Writes one entry of a track's "parts". The fields cover where the part starts and how long it
// is, its meter, key and clefs, and which chords, lines and tempos belong to it.
Json::Value PartJson(const CKScorePart& part) {
    Json::Value out;
    out["index"] = part.index;
    out["visibleIndex"] = part.visibleIndex;
    out["startTick"] = part.startTick;
    out["length"] = part.length;
    out["beatTicks"] = part.beatTicks;
    Json::Value timeSig(Json::arrayValue);
    // The two values are stored in the reverse of the written order: a stored {4, 3} comes out as
    // [3, 4].
    timeSig.append(part.timeSig[1]);
    timeSig.append(part.timeSig[0]);
    out["timeSig"] = timeSig;
    out["meterStart"] = part.meterStart;
    out["keySig"] = part.keySig;
    out["keyMode"] = part.keyMode;
    out["keyStart"] = part.keyStart;
    Json::Value clefs(Json::arrayValue);
    clefs.append(part.clefs[0]);
    clefs.append(part.clefs[1]);
    // The third element of "clefs" is a separate member, not part of the clefs array, so the list
    // has three values.
    clefs.append(part.clefExtra);
    out["clefs"] = clefs;
    out["clefChange"] = part.clefChange;
    out["staffLayout"] = part.staffLayout;
    out["staffLayoutArg"] = part.staffLayoutArg;
    out["tempoFirst"] = part.tempoFirst;
    out["tempoCount"] = part.tempoCount;
    out["firstChord"] = part.firstChord;
    out["chordCount"] = part.chordCount;
    out["noAccidentals"] = part.noAccidentals;
    out["firstLine"] = Ints(part.firstLine, 2);
    out["lineCount"] = Ints(part.lineCount, 2);
    out["voiceCount"] = part.voiceCount;
    out["hasLyric"] = part.hasLyric;
    AddPartPlacementFields(part, &out);
    return out;
}

// Needs the track as well as the note, because the placement fields find the note's lyric through
// the track's verse and score data.
Json::Value NoteJson(const CKBaseTrack& track, const CKScoreNote& note) {
    Json::Value out;
    out["tick"] = note.tick;
    out["duration"] = note.duration;
    out["key"] = note.key;
    out["velocity"] = note.velocity;
    out["flags"] = note.flags;
    out["name"] = ValidUtf8(note.name);
    out["step"] = note.step;
    out["accidental"] = note.accidental;
    out["octave"] = note.octave;
    out["position"] = note.position;
    out["stemDir"] = note.stemDir;
    out["keyAltered"] = note.keyAltered;
    out["keySig"] = note.keySig;
    out["firstGrace"] = note.firstGrace;
    out["graceCount"] = note.graceCount;
    out["lyricIndex"] = note.lyricIndex;
    out["lyricLink"] = note.lyricLink;
    out["tabHandPosition"] = note.tabHandPosition;
    out["fixedPosition"] = note.fixedPosition;
    out["drumHead"] = note.drumHead;
    out["drumGroup"] = note.drumGroup;
    out["mark"] = MarkJson(note.mark);
    // The helper adds its keys to the same object. A key used in both places would keep the value
    // set last, so new names must not clash.
    AddNotePlacementFields(track, note, &out);
    return out;
}

Json::Value GraceJson(const CKGraceNote& grace) {
    Json::Value out;
    out["tick"] = grace.tick;
    out["duration"] = grace.duration;
    out["key"] = grace.key;
    out["step"] = grace.step;
    out["accidental"] = grace.accidental;
    out["octave"] = grace.octave;
    out["position"] = grace.position;
    out["valueIndex"] = grace.valueIndex;
    AddGracePlacementFields(grace, &out);
    return out;
}


// Writes each list whole and in stored order, so an element's place in a JSON array is its index
// in the track's own list. The index argument is the track's position in staff.tracks and is not
// checked here.
Json::Value TrackJson(const CKMidiStaff& staff, const CKScoreTrack& track, int index) {
    Json::Value out;
    out["index"] = index;
    // A track without a name gets null, which keeps it apart from a track whose name is empty.
    out["name"] = track.name ? Json::Value(ValidUtf8(*track.name)) : Json::Value();
    out["channel"] = track.channel;
    out["sourceChannel"] = track.sourceChannel;
    out["port"] = track.port;
    // Program and bank are held in the track as eventTag1 and eventTag2; only the JSON keys use
    // the plain names.
    out["program"] = track.eventTag1;
    out["bank"] = track.eventTag2;
    out["voice"] = track.voice;
    out["flags"] = track.flags;
    out["clef"] = track.clef;
    out["lowerClef"] = track.lowerClef;
    out["transpose"] = track.transpose;
    AddTrackStageFields(track, &out);
    out["spellShift"] = track.spellShift;
    out["minKey"] = track.minKey;
    out["maxKey"] = track.maxKey;
    out["lyricVerse"] = track.lyricVerse;
    out["lyricIndex"] = track.lyricIndex;
    out["printLyrics"] = track.printLyrics;
    // Turns the sourceTrack pointer into a position that can be written out: a track made from
    // staff.tracks[2] gets 2. The value stays -1 when the pointer matches none of the staff's
    // tracks.
    int source = -1;
    for (size_t i = 0; i < staff.tracks.size(); ++i)
        if (staff.tracks[i].get() == track.sourceTrack) source = static_cast<int>(i);
    out["source"] = source;
    // The array has four values, and the count passed here must follow its size.
    out["eventRange"] = Ints(track.eventRange, 4);
    out["firstKeySig"] = track.firstKeySig;
    out["firstKeyMode"] = track.firstKeyMode;
    Json::Value parts(Json::arrayValue);
    for (const auto& part : track.parts) parts.append(PartJson(*part));
    out["parts"] = parts;
    Json::Value notes(Json::arrayValue);
    for (const auto& note : track.notes) notes.append(NoteJson(track, *note));
    out["notes"] = notes;
    Json::Value graces(Json::arrayValue);
    for (const auto& grace : track.graceNotes) graces.append(GraceJson(*grace));
    out["graceNotes"] = graces;
    Json::Value marks(Json::arrayValue);
    for (const auto& mark : track.marks) marks.append(MarkJson(mark.get()));
    out["marks"] = marks;
    Json::Value staffMarks(Json::arrayValue);
    for (const auto& mark : track.staffMarks) {
        Json::Value m;
        m["tick"] = mark->tick;
        m["value"] = mark->value;
        m["arg"] = mark->arg;
        staffMarks.append(m);
    }
    out["staffMarks"] = staffMarks;
    Json::Value rangeMarks(Json::arrayValue);
    for (const auto& mark : track.rangeMarks) {
        Json::Value m;
        m["tick"] = mark->tick;
        m["code"] = mark->code;
        m["arg"] = mark->arg;
        rangeMarks.append(m);
    }
    out["rangeMarks"] = rangeMarks;
    Json::Value textMarks(Json::arrayValue);
    for (const auto& mark : track.textMarks) {
        Json::Value m;
        m["tick"] = mark->tick;
        m["text"] = ValidUtf8(mark->text);
        textMarks.append(m);
    }
    out["textMarks"] = textMarks;
    Json::Value ranges(Json::arrayValue);
    for (const auto& range : track.markerRanges) {
        Json::Value m;
        m["startTick"] = range.startTick;
        m["endTick"] = range.endTick;
        m["key"] = range.key;
        ranges.append(m);
    }
    out["markerRanges"] = ranges;
    out["startTempoIndex"] = track.startTempoIndex;
    Json::Value voices(Json::arrayValue);
    // A list of lists: each outer element becomes one voice array, which stays in place even when
    // the voice has no lines, so voice numbers do not shift.
    for (const auto& lines : track.noteLines) {
        Json::Value voice(Json::arrayValue);
        for (const auto& line : lines) voice.append(NoteLineJson(track, *line));
        voices.append(voice);
    }
    out["voices"] = voices;
    AddTrackPlacementFields(track, &out);
    return out;
}

// Keeps the calls in the order they were logged. An empty log gives an empty array, not null.
Json::Value StagesJson(const std::vector<CKBaseTrack::StageCall>& calls) {
    Json::Value out(Json::arrayValue);
    for (const CKBaseTrack::StageCall& call : calls) {
        Json::Value c;
        c["step"] = call.step;
        c["stage"] = call.stage;
        c["result"] = call.result;
        out.append(c);
    }
    return out;
}

// Does nothing unless --notation or --stages was given. It gets the staff from LoadedStaff,
// applies the pending options, writes the song-wide roles and chords and then one record per
// track. The staff is used again by later steps, so whatever is attached to it only for this step
// must be detached before returning.
bool DumpNotation(DumpContext& ctx) {
    if (!Wanted() && !StagesWanted()) return true;
    // Lives only as long as this call, while the staff and its tracks hold pointers to it or into
    // it; see the end of the function.
    std::vector<std::vector<CKBaseTrack::StageCall>> stageLogs;
    // The callback gets the new staff while LoadedStaff is still at work, so the log target and
    // the hymn and 8va settings are in place before that call returns.
    CKMidiStaff* loaded = LoadedStaff(ctx, [&](CKMidiStaff& fresh) {
        if (StagesWanted()) fresh.stageLogs = &stageLogs;
        ApplyHymnOption(fresh);
        ApplyShow8vaOption(fresh);
    });
    // The "notation" key is written as null even when there is no staff. That counts as an error
    // only if an input file was named, and the load's own message is preferred over the general
    // one.
    if (loaded == nullptr) {
        ctx.root["notation"] = Json::Value();
        if (!ctx.hasFile) return true;
        ctx.error = ctx.loadError.empty() ? "the engine does not load " + ctx.file : ctx.loadError;
        return false;
    }
    // Waits until the staff is loaded, because it reassigns frets on existing tracks. It must also
    // come before TrackJson, or the notes would show the old frets.
    ApplyTabFretOption(*loaded);
    const CKMidiStaff& staff = *loaded;
    const ScoreData& song = *staff.scoreData;
    Json::Value out;
    Json::Value roles;
    roles["melody"] = song.melodyTrack;
    roles["upper"] = song.upperVoiceTrack;
    roles["lower"] = song.lowerVoiceTrack;
    roles["fourth"] = song.fourthVoiceTrack;
    out["roles"] = roles;
    Json::Value chords(Json::arrayValue);
    // Songs without chord data still get a "chords" key, with an empty array.
    if (song.chords)
        for (const auto& chord : song.chords->entries) {
            Json::Value c;
            c["tick"] = chord->startTick;
            // The chord's endTick is written under the name "displayTick"; its extent is in
            // "length".
            c["displayTick"] = chord->endTick;
            c["length"] = chord->length;
            chords.append(c);
        }
    out["chords"] = chords;
    Json::Value tracks(Json::arrayValue);
    for (size_t i = 0; i < staff.tracks.size(); ++i) {
        // With --stages alone the record starts as null and turns into an object once the first
        // key is set.
        Json::Value track = Wanted() ? TrackJson(staff, *staff.tracks[i], static_cast<int>(i)) : Json::Value();
        if (StagesWanted()) {
            if (!Wanted()) track["index"] = static_cast<int>(i);
            // There may be fewer logs than tracks: with three logs and four tracks, the track at
            // index 3 gets an empty array.
            track["stages"] = StagesJson(i < stageLogs.size() ? stageLogs[i] : std::vector<CKBaseTrack::StageCall>());
        }
        tracks.append(track);
    }
    out["tracks"] = tracks;
    ctx.root["notation"] = out;
    // Later steps share the score; the logs end with this step.
    loaded->stageLogs = nullptr;
    // Each track has its own log pointer besides the staff's. stageLogs is destroyed on return, so
    // a pointer left here would dangle when a later step uses the track.
    for (auto& track : loaded->tracks) track->stageLog = nullptr;
    return true;
}

// The handlers only raise flags; the work waits for the step, so the order of the two options on
// the command line makes no difference.
const bool registered = [] {
    RegisterOption({"--notation", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        Wanted() = true;
                        return true;
                    }});
    RegisterOption({"--stages", 0, "", [](DumpContext&, const std::vector<std::string>&, std::string*) {
                        StagesWanted() = true;
                        return true;
                    }});
    RegisterStep({kNotationStepOrder, DumpNotation});
    return true;
}();

}  // namespace
// Stands outside the unnamed namespace so that it links with its declaration in a header, which is
// also what lets TrackJson call it further up.
Json::Value NoteLineJson(const CKBaseTrack& track, const CKScoreNoteLine& line) {
    Json::Value out;
    out["index"] = line.index;
    out["tick"] = line.tick;
    out["duration"] = line.duration;
    out["kind"] = line.kind;
    out["flags"] = line.flags;
    out["valueCode"] = line.valueCode;
    out["tieIndex"] = line.tieIndex;
    out["tieCount"] = line.tieCount;
    out["stemDir"] = line.stemDir;
    out["stemDir2"] = line.stemDir2;
    out["visible"] = line.visible;
    out["hasLyric"] = line.hasLyric;
    out["markFlag"] = line.markFlag;
    out["markText"] = line.markText ? Json::Value(ValidUtf8(line.markText)) : Json::Value();
    out["firstGrace"] = line.firstGrace;
    out["graceCount"] = line.graceCount;
    out["hasGrace"] = line.hasGrace;
    Json::Value entries(Json::arrayValue);
    for (const NoteEntry& entry : line.entries) {
        Json::Value e;
        e["note"] = entry.noteIndex;
        e["pitchKey"] = entry.pitchKey;
        e["duration"] = entry.duration;
        // An entry refers to its note by index. If the track has no such note, the four fields
        // taken from it are null, while those held in the entry itself are still written.
        const CKScoreNote* note = track.GetNote(entry.noteIndex);
        e["key"] = note ? Json::Value(note->key) : Json::Value();
        e["name"] = note ? Json::Value(ValidUtf8(note->name)) : Json::Value();
        e["position"] = note ? Json::Value(note->position) : Json::Value();
        e["accidental"] = note ? Json::Value(note->accidental) : Json::Value();
        e["matched"] = entry.matched;
        // The head slot cannot be worked out without a note, so here the key is missing rather
        // than null.
        if (note != nullptr) AddNoteHeadField(track, line, *note, &e);
        entries.append(e);
    }
    out["entries"] = entries;
    AddNoteLineStageFields(line, &out);
    // Sets "tieIndex" and "tieCount" a second time from the same members, so their values do not
    // change.
    AddNoteLinePlacementFields(line, &out);
    return out;
}

}  // namespace nxdump
