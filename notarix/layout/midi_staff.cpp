#include "layout/midi_staff.h"

#include "score/score_track.h"

CKMidiStaff::CKMidiStaff() = default;

CKMidiStaff::~CKMidiStaff() = default;
