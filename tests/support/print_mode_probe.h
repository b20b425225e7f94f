// Whether the engine lays songs out on print pages yet, for tests of the printed path.
#ifndef TESTS_SUPPORT_PRINT_MODE_PROBE_H
#define TESTS_SUPPORT_PRINT_MODE_PROBE_H

namespace testsupport {

struct PrintProbe {
    int pages = 0;           // NX_BeginPrinting
    bool records = false;    // NX_GetNoteItem copies a record of the first page
    int measures = 0;        // NX_GetPartCount
};

// Loads the demo song into a fresh engine, prints it in the engine and ends the engine again.
// Needs no engine to exist.
PrintProbe ProbeEnginePrinting();

// Pages whose records can be read.
bool EnginePrintsPages();

}  // namespace testsupport

#endif
