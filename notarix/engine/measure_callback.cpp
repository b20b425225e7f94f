// Engine: the process-wide text-measuring callback and its swap while the printer writes a PDF.
#include "engine/measure_callback.h"

#include <utility>

#include "engine/settings.h"

namespace notarix {

TextMeasureCallback SwapTextMeasureCallback(TextMeasureCallback fn) {
    return std::exchange(Settings().textMeasureCallback, fn);
}

}  // namespace notarix
