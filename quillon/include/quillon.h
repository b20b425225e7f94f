/* Public C interface of the PDF printer: prints the song loaded in the engine to a PDF file. */
#ifndef QUILLON_QUILLON_H
#define QUILLON_QUILLON_H

#if defined(__GNUC__)
#define QL_API __attribute__((visibility("default")))
#else
#define QL_API
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#include <uchar.h>
#endif

/*
 * mode to value are passed unchanged to NX_BeginPrinting (mode, style, note-name type, the
 * staff-style pair, the repeat-bar switch, the print value). page < 0 prints every page; page k >= 0 prints
 * only score page k (0-based) over the watermark. Paths are zero-terminated UTF-16.
 * Each print function returns the page count, or 0 when the PDF could not be saved. A page count
 * of 0 still writes a PDF with one blank page.
 */
QL_API int QL_PrintToPDF(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                         int value, const char16_t* pdfPath, int page);

/*
 * As QL_PrintToPDF, with the host's lyric text printed under the rap part in place of the song's
 * own lyrics (when style1 is 0 or 4). lyricOffset raises the lyric baseline by sixths of the staff
 * space, lyricColor is 0x00BBGGRR; buildLudes first hands the engine the prelude, interlude,
 * section and postlude times read from the text.
 */
QL_API int QL_PrintToPDF1(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                          int value, const char16_t* pdfPath,
                          int page, int lyricOffset, int lyricColor, const char16_t* lyricText, bool buildLudes);

/*
 * Standalone entry point: loads midiPath into the engine (NX_Init, NX_SetMidiFile with loadMode),
 * prints every page and ends with NX_Terminate, even when the engine existed before the call.
 * Returns 0 without NX_Terminate when the file does not load.
 */
QL_API int QL_PrintMidiToPDF(int mode, int style1, int style2, int staffStyle1, int staffStyle2, int flag,
                             int value, const char16_t* midiPath, int loadMode, const char16_t* pdfPath);

/* The printer's piano-mode switch (logo only, no icons or watermark); returns the value given. */
QL_API bool QL_SetPianoMode(bool on);

#ifdef __cplusplus
}
#endif

#endif
