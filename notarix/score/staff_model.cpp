// Score model: the staff base that owns the tracks.
#include "score/staff_model.h"

#include "score/score_track.h"

CKStaffModel::~CKStaffModel() = default;
