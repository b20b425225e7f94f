// Whether the engine lays songs out on print pages yet, for tests of the printed path.
#ifndef TESTS_SUPPORT_PRINT_MODE_PROBE_H
#define TESTS_SUPPORT_PRINT_MODE_PROBE_H

namespace testsupport {

// Loads the demo song into a fresh engine, asks for print pages and ends the engine again;
// true when it answered pages. Needs no engine to exist.
bool EnginePrintsPages();

}  // namespace testsupport

#endif
