/* A plain C11 host of the engine: the header must compile as C and keep the record sizes. */
#include <stdio.h>

#include "notarix.h"

_Static_assert(sizeof(NoteItem) == 194, "NoteItem");
_Static_assert(sizeof(LyricLineInfo) == 7700, "LyricLineInfo");
_Static_assert(sizeof(PlayNoteInfo) == 560, "PlayNoteInfo");
_Static_assert(sizeof(NoteTimeInfo) == 12, "NoteTimeInfo");
_Static_assert(sizeof(EtudeNoteInfo) == 12, "EtudeNoteInfo");
_Static_assert(sizeof(LudeInfo) == 12, "LudeInfo");
_Static_assert(offsetof(NoteItem, flag) == 192, "NoteItem layout");
_Static_assert(offsetof(ScorePartInfo, kind) == 32, "ScorePartInfo layout");

int main(void) {
    int count = 7;
    if (NX_GetLyricCount(0) != -1) return 1;
    if (NX_GetLyricInfos(&count, 2) != NULL || count != 7) return 2;
    if (NX_SetMidiFile(u"missing.mid", 3, false, -1) != 0) return 3;
    if (NX_SetCallback(NULL) != NULL) return 4;
    NX_NotifyMetaEvent(1, 2, "x");
    puts("ok");
    return 0;
}
