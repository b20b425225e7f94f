#include "tests/support/print_mode_probe.h"

#include <cstdio>
#include <string>

#include "notarix.h"
#include "tests/support/demo_song.h"
#include "tests/support/smf_builder.h"
#include "tests/support/test_paths.h"

namespace testsupport {

bool EnginePrintsPages() {
    const std::string path = TempPath("print_probe") + ".mid";
    if (!WriteFile(path, BuildDemoSong())) return false;
    const std::u16string path16(path.begin(), path.end());
    int pages = 0;
    if (NX_Init() == 0 && NX_SetMidiFile(path16.c_str(), 3, false, -1) != 0) {
        pages = NX_BeginPrinting(3, 0, 1, 1, 3, 1, 1);
        NX_EndPrinting();
    }
    NX_Terminate();
    std::remove(path.c_str());
    return pages > 0;
}

}  // namespace testsupport
