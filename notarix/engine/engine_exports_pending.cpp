// Functions of the C interface whose engine work is still to come: each answers its fail value.
#include "notarix.h"

extern "C" {

NX_API int NX_GetCurClock(void) { return -1; }
NX_API int NX_StartRecording(bool, int) { return 0; }
NX_API void NX_StopRecording(void) {}
NX_API void NX_NotifyNoteEvent(int, int, bool, int) {}
NX_API void NX_SetRtEditMode(int) {}
NX_API void NX_SetRtPlayerMode(int) {}
NX_API void NX_SetUseQuantizing(bool) {}
NX_API void NX_SetRtOverWritePlayState(int) {}
NX_API void NX_SetRtColors(uint32_t, uint32_t, uint32_t) {}
NX_API void NX_SetRtSeperateKey(int) {}
NX_API int NX_GetRtSeperateKey(void) { return 0; }
NX_API void NX_SetRtEditMethod(bool) {}
NX_API void NX_SetQuantizingUnit(int) {}
NX_API void NX_SetDurationUnit(int) {}
NX_API void NX_SetTimeForMatch(int) {}
NX_API void NX_SetDelayForMatch(int) {}
NX_API float NX_EvaluateRtScore(int*, int*) { return 0.0f; }
NX_API float NX_EvaluateRtScore1(int*, int*, int*, int*) { return 0.0f; }
NX_API bool NX_SaveNewTrackToMIDI(const char16_t*, bool) { return false; }
NX_API EtudeNoteInfo* NX_GetEtudeNotes(int, int*) { return nullptr; }

}  // extern "C"
