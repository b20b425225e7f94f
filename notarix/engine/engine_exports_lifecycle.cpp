// Life cycle of the engine object: creation, end, the text measurer and the MIDI message handler.
#include "engine/measure_callback.h"
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::Engine;

namespace {

// Live MIDI short messages; nothing to do while no engine records.
void OnMidiMessage(uint8_t, uint8_t, uint8_t, uint32_t) {
    if (Engine() == nullptr) return;
}

}  // namespace

extern "C" {

NX_API int NX_Init(void) {
    if (Engine() != nullptr) return 0;
    auto* engine = new CNotarix();
    if (!engine->IsMusicFontReady()) {
        delete engine;
        return -1;
    }
    notarix::SetEngine(engine);
    return 0;
}

NX_API void NX_Terminate(void) {
    CNotarix* engine = Engine();
    notarix::SetEngine(nullptr);
    delete engine;
}

NX_API TextMeasureCallback NX_SetCallback(TextMeasureCallback fn) {
    if (Engine() == nullptr) return nullptr;
    return notarix::SwapTextMeasureCallback(fn);
}

NX_API MidiMsgCallback NX_GetMidiMsgCbFunc(void) { return &OnMidiMessage; }

NX_API void NX_NotifyMetaEvent(int, ...) {}

}  // extern "C"
