// Transposition functions of the C interface.
#include "engine/interface_ranges.h"
#include "engine/notarix_engine.h"

extern "C" {

NX_API bool NX_SetSaxTranspose(int mode, int part) {
    CNotarix* e = notarix::EngineWithStaff();
    return e != nullptr && e->SetSaxTranspose(mode, part);
}

NX_API bool NX_SetOctaveTranspose(int direction, int part) {
    CNotarix* e = notarix::EngineWithStaff();
    return e != nullptr && e->SetOctaveTranspose(direction, part);
}

// The capo is held within -127..127 first, so 200 arrives as 127.
NX_API bool NX_SetCapoTranspose(int capo) {
    CNotarix* e = notarix::EngineWithStaff();
    return e != nullptr && e->SetCapoTranspose(notarix::ClampSemitones(capo));
}

// The -1 takes the place of a part number; NX_SetTransposeTrack can only pass 0 or 1 there.
NX_API int NX_SetTransposeTone(int semitones) {
    CNotarix* e = notarix::EngineWithStaff();
    return e != nullptr ? e->SetTranspose(notarix::ClampSemitones(semitones), -1) : 0;
}

// Just the value 1 selects part 1. Anything else, negative numbers included, becomes part 0, so
// the -1 used by NX_SetTransposeTone cannot slip in from a caller.
NX_API int NX_SetTransposeTrack(int semitones, int part) {
    CNotarix* e = notarix::EngineWithStaff();
    return e != nullptr ? e->SetTranspose(notarix::ClampSemitones(semitones), part == 1 ? 1 : 0) : 0;
}

NX_API void NX_IsSaxCodeChanging(bool on) {
    if (CNotarix* e = notarix::EngineWithStaff()) e->SetSaxChordsFollow(on);
}

}  // extern "C"
