// An owned text that holds one value at a time.
#ifndef NOTARIX_MIDI_CK_STRING_H
#define NOTARIX_MIDI_CK_STRING_H

#include <string>

class CKString {
public:
    CKString() = default;
    virtual ~CKString() = default;

    // Copies the text, replacing any earlier one; false for null.
    bool Set(const char* text);
    // The text, or null while none was set.
    const char* Get() const { return set_ ? text_.c_str() : nullptr; }
    bool IsSet() const { return set_; }

private:
    std::string text_;
    bool set_ = false;
};

#endif
