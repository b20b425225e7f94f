// Life cycle of the engine object: creation, end, the text measurer and the MIDI message handler.
#include <mutex>

#include "engine/measure_callback.h"
#include "engine/notarix_engine.h"
#include "notarix.h"

using notarix::Engine;

namespace {

// Held by the MIDI-message handler while it uses the engine, so that the engine is not ended
// under it.
std::mutex g_midiMessageMutex;

// Note-on and note-off of the first MIDI channel only; the fourth argument is the hand.
void OnMidiMessage(uint8_t status, uint8_t key, uint8_t velocity, uint32_t hand) {
    if (status != 0x90 && status != 0x80) return;
    std::lock_guard<std::mutex> hold(g_midiMessageMutex);
    CNotarix* engine = Engine();
    if (engine == nullptr) return;
    const bool on = status == 0x90 && velocity > 0;
    const int handIndex = hand > 1 ? -1 : static_cast<int>(hand);
    engine->OnNoteEvent(handIndex, key, on, -1);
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
    {
        std::lock_guard<std::mutex> hold(g_midiMessageMutex);
        notarix::SetEngine(nullptr);
    }
    delete engine;
}

NX_API TextMeasureCallback NX_SetCallback(TextMeasureCallback fn) {
    if (Engine() == nullptr) return nullptr;
    return notarix::SwapTextMeasureCallback(fn);
}

NX_API MidiMsgCallback NX_GetMidiMsgCbFunc(void) { return &OnMidiMessage; }

NX_API void NX_NotifyMetaEvent(int, ...) {}

}  // extern "C"
