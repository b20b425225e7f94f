// The prelude, interlude, section and postlude times read from a host lyric text.
#ifndef QUILLON_LUDE_INFO_H
#define QUILLON_LUDE_INFO_H

#include <string>
#include <vector>

#include "notarix.h"

namespace quillon {

constexpr int kPreludeCode = 0;
constexpr int kInterludeCode = 90;
constexpr int kFirstSectionCode = 100;
constexpr int kPostludeCode = 200;

// The lude table of a text whose n-th syllable belongs to the n-th RAP1 note: a prelude or
// interlude up to each block's first note, a numbered section to each block's last note, a
// postlude to totalTime. Empty without notes.
std::vector<LudeInfo> ComputeLudeInfo(const std::u16string& text, const NoteTimeInfo* notes, int count,
                                      int totalTime);

// Computes the table and hands it to the engine (NX_SetLudeInfo); nothing without notes.
void BuildLudeInfo(const std::u16string& text, const NoteTimeInfo* notes, int count);

}  // namespace quillon

#endif
