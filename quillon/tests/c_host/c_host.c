/* A plain C11 host of the printer: the header compiles as C and the switch answers. */
#include <stdio.h>

#include "quillon.h"

int main(void) {
    int (*print)(int, int, int, int, int, int, int, const char16_t*, int) = QL_PrintToPDF;
    int (*print1)(int, int, int, int, int, int, int, const char16_t*, int, int, int, const char16_t*, bool) =
        QL_PrintToPDF1;
    int (*printMidi)(int, int, int, int, int, int, int, const char16_t*, int, const char16_t*) = QL_PrintMidiToPDF;
    if (print == NULL || print1 == NULL || printMidi == NULL) return 1;
    if (!QL_SetPianoMode(true) || QL_SetPianoMode(false)) return 2;
    puts("ok");
    return 0;
}
