// The process-wide text-measuring callback, swapped by the printer while it writes a PDF.
#ifndef NOTARIX_ENGINE_MEASURE_CALLBACK_H
#define NOTARIX_ENGINE_MEASURE_CALLBACK_H

#include "notarix.h"

namespace notarix {

// Stores fn (null removes the callback) and returns the one it replaces.
TextMeasureCallback SwapTextMeasureCallback(TextMeasureCallback fn);

}  // namespace notarix

#endif
