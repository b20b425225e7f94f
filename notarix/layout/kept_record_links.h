// Record notes that answer a song track's notes, kept linked while that track's notes are built
// again.
#ifndef NOTARIX_LAYOUT_KEPT_RECORD_LINKS_H
#define NOTARIX_LAYOUT_KEPT_RECORD_LINKS_H

#include <cstddef>
#include <vector>

class CKMidiStaff;
class CKScoreNote;
class CKScoreTrack;

// Notes of the staff's other tracks linked to notes of the track (a record track's played notes
// and their song notes) are linked again, once the track's notes are rebuilt from its events, to
// the rebuilt note at the same place, or to none: a rebuild frees the notes they pointed at.
class KeptRecordLinks {
public:
    KeptRecordLinks(const CKMidiStaff& staff, const CKScoreTrack& track);
    ~KeptRecordLinks();
    KeptRecordLinks(const KeptRecordLinks&) = delete;
    KeptRecordLinks& operator=(const KeptRecordLinks&) = delete;

private:
    struct Link {
        CKScoreNote* note;  // the linked note of another track
        size_t index;       // the place of its song note in the track
    };
    const CKScoreTrack& track_;
    std::vector<Link> links_;
};

#endif
