// MIDI layer: an owned text that holds one value at a time.
#include "midi/ck_string.h"

bool CKString::Set(const char* text) {
    if (text == nullptr) return false;
    text_ = text;
    set_ = true;
    return true;
}
