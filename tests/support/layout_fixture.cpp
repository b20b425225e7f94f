/*
 * Prepares staffs, tracks and note lines for layout tests without loading a song. LayoutTestScope
 * comes first: it sets up the process-wide settings and glyph tables and provides the view
 * settings that Use hands to a staff or list. AddTrackLike then copies a measure frame, AddLines
 * or FillAllParts fills it, and ShowAll makes the tracks visible.
 */
#include "tests/support/layout_fixture.h"

#include <algorithm>

#include "engine/settings.h"
#include "layout/glyph_index.h"
#include "tests/support/fixture_index.h"

namespace testsupport {

void LoadFixtureGlyphs() {
    const std::vector<unsigned char> bytes = FixtureIndexBytes(FixtureIndex{});
    std::u16string face;
    ReadGlyphIndexBytes(bytes.data(), bytes.size(), &face, nullptr);
}

void AddLines(CKBaseTrack& track, int p, int voice, const std::vector<LineShape>& lines) {
    CKScorePart* part = track.parts[p].get();
    auto& list = track.noteLines[voice];
    // A part's lines are stored as a start index and a count, so they must be adjacent in the
    // voice's list. Fill the parts of a voice one after another; returning to an earlier part
    // would make its range cover another part's lines.
    if (part->lineCount[voice] == 0) part->firstLine[voice] = static_cast<int>(list.size());
    for (const LineShape& shape : lines) {
        auto line = std::make_unique<CKScoreNoteLine>();
        line->tick = part->startTick + shape.offset;
        line->duration = shape.duration;
        line->valueCode = static_cast<uint16_t>(shape.valueCode);
        line->kind = shape.kind;
        line->index = static_cast<int>(list.size());
        list.push_back(std::move(line));
        ++part->lineCount[voice];
    }
    // Searches the part's whole range, including lines from earlier calls. The strict comparison
    // keeps the first of equally short lines, and a part without lines gets -1.
    int shortest = -1;
    for (int i = part->firstLine[voice]; i < part->firstLine[voice] + part->lineCount[voice]; ++i)
        if (shortest < 0 || list[i]->duration < list[shortest]->duration) shortest = i;
    part->shortestLine[voice] = static_cast<int16_t>(shortest);
    // Voice 1 alone already gives a count of 2, and adding to voice 0 later does not lower it.
    part->voiceCount = std::max(part->voiceCount, voice + 1);
}

void FillAllParts(CKBaseTrack& track, const std::vector<LineShape>& lines) {
    for (int p = 0; p < static_cast<int>(track.parts.size()); ++p) AddLines(track, p, 0, lines);
}

CKScoreTrack* AddTrackLike(CKMidiStaff& staff, const CKScoreTrack& model) {
    auto* track = new CKScoreTrack(&staff);
    track->viewSettings = staff.viewSettings;
    staff.tracks.emplace_back(track);
    // Only the measure frame is copied: ticks, length, meter and start flags. The new parts
    // receive no note lines from the model.
    for (const auto& from : model.parts) {
        auto* part = new CKScorePart;
        part->track = track;
        part->index = from->index;
        part->startTick = from->startTick;
        part->length = from->length;
        part->timeSig[0] = from->timeSig[0];
        part->timeSig[1] = from->timeSig[1];
        part->meterStart = from->meterStart;
        part->keyStart = from->keyStart;
        track->parts.emplace_back(part);
    }
    return track;
}

void ShowAll(CKMidiStaff& staff, int textSize) {
    staff.SetVisibleTracks(nullptr, -1);
    for (auto& track : staff.tracks) {
        track->BuildVisiblePartList(false);
        track->textSize = textSize;
        track->topFactor = 4;
    }
}

LayoutTestScope::LayoutTestScope() {
    // The measurer member is constructed before this body and has already installed its callback.
    // The reset works on those same settings, so the callback is assigned again after it.
    notarix::ResetSettings();
    notarix::Settings().textMeasureCallback = &FakeMeasure;
    view.textMeasureCallback = &FakeMeasure;
    LoadFixtureGlyphs();
}

// This body runs before the members are destroyed, so the measurer puts the previous callback back
// after the reset.
LayoutTestScope::~LayoutTestScope() { notarix::ResetSettings(); }

}  // namespace testsupport
