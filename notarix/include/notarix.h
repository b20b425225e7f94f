// Public C interface of the score engine.
#ifndef NOTARIX_NOTARIX_H
#define NOTARIX_NOTARIX_H

#include <stdint.h>

#if defined(__GNUC__)
#define NX_API __attribute__((visibility("default")))
#else
#define NX_API
#endif

#ifdef __cplusplus
extern "C" {
#else
typedef uint_least16_t char16_t;
#endif

// Host text measurer: width and height of a UTF-16 text at a size in a font id.
typedef int (*TextMeasureCallback)(const char16_t* text, int size, int fontId, int style, int* width,
                                   int* height);

NX_API int NX_SetFontPath(const char16_t* dir);
NX_API void NX_SetZoomMode(bool on);
NX_API void NX_SetMaxPartCnt(int count);
NX_API void NX_SetLyricLang(int lang);

#ifdef __cplusplus
}
#endif

#endif
