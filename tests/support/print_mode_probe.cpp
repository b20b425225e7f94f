/*
 * Writes the demo song to a temporary file, runs the engine over it and reports how far printing
 * got. Each step runs only if the one before succeeded, so fields not reached keep their defaults.
 */
#include "tests/support/print_mode_probe.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "notarix.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace testsupport {

PrintProbe ProbeEnginePrinting() {
    PrintProbe probe;
    const std::string path = TempPath("print_probe") + ".mid";
    if (!WriteFile(path, BuildDemoSong())) return probe;
    // Widens byte by byte, which keeps the path intact for ASCII names.
    const std::u16string path16(path.begin(), path.end());
    if (NX_Init() == 0 && NX_SetMidiFile(path16.c_str(), 3, false, -1) != 0) {
        probe.measures = NX_GetPartCount();
        probe.pages = NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1);
        if (probe.pages > 0 && NX_UpdatePrintPage(1) > 0) {
            NoteItem record;
            std::memset(&record, 0, sizeof record);
            // Marks the record as untouched: if kind is still -1 after the call, nothing was
            // copied into it.
            record.kind = -1;
            NX_GetNoteItem(0, &record, 0);
            probe.records = record.kind != -1;
        }
        NX_EndPrinting();
    }
    // Runs on the failure paths too, before the song file is removed.
    NX_Terminate();
    std::remove(path.c_str());
    return probe;
}

bool EnginePrintsPages() {
    const PrintProbe probe = ProbeEnginePrinting();
    return probe.pages > 0 && probe.records;
}

}  // namespace testsupport
