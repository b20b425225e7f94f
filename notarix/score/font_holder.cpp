// Score model: the font description a layout slot or a drawing list holds.
#include "score/font_holder.h"

int FontHolder::SetLogFont(const LOGFONTA* font) {
    font_.reset();
    if (font != nullptr) {
        font_ = *font;
        font_->faceName[sizeof(font_->faceName) - 1] = '\0';
    }
    return 1;
}

int FontHolder::GetLogFont(LOGFONTA* out) const {
    if (!font_ || out == nullptr) return -1;
    *out = *font_;
    return 0;
}
