// Recording, its settings, the practice score and the practice file of the C interface.
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::Engine;
using notarix::EngineWithStaff;

namespace {

// Stores a value on the staff under the manager lock, the recorder reading it.
template <typename Set>
void SetOnStaff(Set set) {
    // A null result ends the call before set runs, so a value given while there is no staff is
    // dropped, not kept for a later one.
    CNotarix* engine = EngineWithStaff();
    if (engine == nullptr) return;
    // The lock is held while set runs and let go on return. Work that needs no lock, such as a
    // relayout, belongs after the SetOnStaff call.
    ScopedLock lock(&engine->ManagerLock());
    set(*engine->Staff());
}

}  // namespace

extern "C" {

// Without an engine the result is 0. The division goes on unchecked, so any range rule has to be
// kept by StartRecording.
NX_API int NX_StartRecording(bool keepTrack, int division) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->StartRecording(keepTrack, division) : 0;
}

NX_API void NX_StopRecording(void) {
    if (CNotarix* engine = Engine()) engine->StopRecording();
}

NX_API void NX_NotifyNoteEvent(int hand, int key, bool on, int timeMs) {
    if (CNotarix* engine = Engine()) engine->OnNoteEvent(hand, key, on, timeMs);
}

// -1 stands for no engine, which keeps that case apart from a clock standing at 0.
NX_API int NX_GetCurClock(void) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->CurClock() : -1;
}

NX_API void NX_SetRtEditMode(int mode) {
    CNotarix* engine = Engine();
    if (engine == nullptr) return;
    // The engine keeps its own copy of the mode even when no staff exists; the staff's copy is set
    // only if there is one.
    engine->realTimeEditMode = mode;
    SetOnStaff([mode](CKMidiEditor& staff) { staff.editMode = mode; });
}

NX_API void NX_SetRtPlayerMode(int mode) {
    SetOnStaff([mode](CKMidiEditor& staff) { staff.rtPlayerMode = mode; });
}

NX_API void NX_SetUseQuantizing(bool on) {
    if (CNotarix* engine = Engine()) engine->useQuantizing = on;
}

NX_API void NX_SetRtOverWritePlayState(int state) {
    CNotarix* engine = Engine();
    if (engine == nullptr) return;
    engine->overwritePlayState = state;
    // Stays false when SetOnStaff finds no staff, so no relayout follows in that case.
    bool roomChanged = false;
    SetOnStaff([state, &roomChanged](CKMidiEditor& staff) {
        // The comparison must come before the assignment below, or it would never see a
        // difference. With two record tracks, going from state 0 to 1 asks for a relayout, while
        // setting 1 again does not.
        roomChanged = staff.recordTrackCount > 0 && staff.overwritePlay != state;
        staff.overwritePlay = state;
    });
    // Hidden record staves take no room and paired ones share a course: the page changes.
    if (roomChanged) engine->RelayoutForPageSize();
}

NX_API void NX_SetRtColors(uint32_t hit, uint32_t partial, uint32_t wrong) {
    // All three colours are stored under one hold of the lock, so a reader that takes the same
    // lock never sees a mix of old and new ones.
    SetOnStaff([=](CKMidiEditor& staff) {
        staff.recordColours[0] = hit;
        staff.recordColours[1] = partial;
        staff.recordColours[2] = wrong;
    });
}

// The split key lives on the engine and not on the staff, so it can be set before a staff exists
// and bypasses SetOnStaff.
NX_API void NX_SetRtSeperateKey(int note) {
    if (CNotarix* engine = Engine()) engine->splitKey = note;
}

NX_API int NX_GetRtSeperateKey(void) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->splitKey.load() : 0;
}

NX_API void NX_SetRtEditMethod(bool method) {
    if (CNotarix* engine = Engine()) engine->SetRtEditMethod(method);
}

NX_API void NX_SetQuantizingUnit(int unit) {
    SetOnStaff([unit](CKMidiEditor& staff) { staff.quantizingUnit = unit; });
}

NX_API void NX_SetDurationUnit(int unit) {
    SetOnStaff([unit](CKMidiEditor& staff) { staff.durationUnit = unit; });
}

NX_API void NX_SetTimeForMatch(int value) {
    SetOnStaff([value](CKMidiEditor& staff) { staff.timeForMatch = value; });
}

NX_API void NX_SetDelayForMatch(int value) {
    SetOnStaff([value](CKMidiEditor& staff) { staff.delayForMatch = value; });
}

// Without an engine the score is 0 and neither total nor correct is written, so callers should
// initialise both.
NX_API float NX_EvaluateRtScore(int* total, int* correct) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->EvaluateRtScore(total, correct) : 0.0f;
}

NX_API float NX_EvaluateRtScore1(int* total, int* correct, int* wrongPitch, int* wrongRhythm) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->EvaluateRtScore1(total, correct, wrongPitch, wrongRhythm) : 0.0f;
}

NX_API bool NX_SaveNewTrackToMIDI(const char16_t* path, bool variant) {
    CNotarix* engine = Engine();
    return engine != nullptr && engine->SaveNewTrackToMIDI(path, variant);
}

// A null result for want of an engine leaves count unwritten; test the pointer before reading the
// count.
NX_API EtudeNoteInfo* NX_GetEtudeNotes(int rate, int* count) {
    CNotarix* engine = Engine();
    return engine != nullptr ? engine->GetEtudeNotes(rate, count) : nullptr;
}

}  // extern "C"
