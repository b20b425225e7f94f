// Record notes that answer a song track's notes, kept linked while that track's notes are built
// again.
#include "layout/kept_record_links.h"

#include <unordered_map>

#include "layout/midi_staff.h"
#include "score/score_note.h"
#include "score/score_track.h"

// Carries links over a rebuild by position instead of pointer: the constructor stores the index of
// each linked song note, and the destructor points the link at the note then standing there. The
// object must therefore enclose the rebuild, and the track and the linking notes must outlive it.
KeptRecordLinks::KeptRecordLinks(const CKMidiStaff& staff, const CKScoreTrack& track) : track_(track) {
    std::unordered_map<const CKScoreNote*, size_t> places;
    for (size_t i = 0; i < track.notes.size(); ++i) places.emplace(track.notes[i].get(), i);
    if (places.empty()) return;
    for (const auto& other : staff.tracks) {
        if (!other || other.get() == &track) continue;
        for (const auto& note : other->notes) {
            if (note->referenceNote == nullptr) continue;
            const auto it = places.find(note->referenceNote);
            if (it != places.end()) links_.push_back({note.get(), it->second});
        }
    }
}

KeptRecordLinks::~KeptRecordLinks() {
    // If the rebuild gives fewer notes, a stored index can lie past the end; that link becomes
    // null instead of dangling.
    for (const Link& link : links_)
        link.note->referenceNote = link.index < track_.notes.size() ? track_.notes[link.index].get() : nullptr;
}
