// Engine: construction and end of the engine object behind the C interface, and its process-wide pointer.
#include "engine/notarix_engine.h"

#include <atomic>

#include "engine/settings.h"
#include "layout/text_measure.h"
#include "midi/midi_stream_ex.h"
#include "midi/text_encoding.h"

namespace notarix {

namespace {
// Read by the sound engine's MIDI-input thread.
std::atomic<CNotarix*> g_engine{nullptr};
}  // namespace

CNotarix* Engine() { return g_engine; }
void SetEngine(CNotarix* engine) { g_engine = engine; }

}  // namespace notarix

// The channel tables are made by the first channel analysis or view mode.
CNotarix::CNotarix() {
    staff_ = std::make_unique<CKMidiEditor>();
    staff_->UseViewSettings(&notarix::Settings());
    // The top margin comes from the settings the staff now holds.
    staff_->ResetLayout();
    for (NoteItemList* list : {&pageList_, &wipeList_, &thirdList_}) list->viewSettings = &notarix::Settings();
    GetModuleDirUtf8(&staff_->moduleDir);
    staff_->languageId = 0;
    staff_->loadFlags = 1;
    staff_->Initialize();
    musicFontReady_ = staff_->LoadMusicFont();
    SetDefaultViewSettings();
    ClearGlyphSizeCache();
    ApplyStyleOptions();
}

CNotarix::~CNotarix() {
    StopRecorderAndWait();
    chordLinePtrs_.clear();
    chordLines_.clear();
    if (staff_) {
        staff_->Unload();
        staff_.reset();
    }
    FreeStream();
}

void CNotarix::FreeStream() {
    if (stream_) stream_->Clear();
    stream_.reset();
}
