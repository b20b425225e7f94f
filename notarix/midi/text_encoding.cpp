// MIDI layer: converters between code page 949, UTF-8 and UTF-16, and small string helpers.
#include "midi/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/module_dir.h"

namespace {

// Code page 949; iconv's "EUC-KR" rejects the extended syllables song texts use.
constexpr const char kCodePage949[] = "CP949";
// The explicit byte order matches the low-byte-first packing in Cp949ToUtf16 and Utf16ToCp949, and
// keeps a byte order mark out of the converted text.
constexpr const char kUtf16[] = "UTF-16LE";
constexpr char16_t kReplacement = 0xFFFD;

// Works on one unit at a time and writes at most three bytes, the bound by which callers size
// their buffers. U+AC00, for instance, becomes EA B0 80. No terminator is written here.
int EncodeUnit(unsigned c, char* dest) {
    if (c < 0x80) {
        dest[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        dest[0] = static_cast<char>(0xC0 | (c >> 6));
        dest[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    dest[0] = static_cast<char>(0xE0 | (c >> 12));
    dest[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    dest[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

// Must agree with EncodeUnit: Utf16ToUtf8Bounded checks the space with this length before it lets
// EncodeUnit write.
int EncodedLength(unsigned c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

// Decodes one character and advances p. Continuation bytes are not checked, but a
// sequence cut short by the terminator gives no unit and leaves p on the terminator.
bool DecodeUnit(const unsigned char*& p, char16_t* unit) {
    unsigned b0 = p[0];
    // This test has to come before the two-byte one, because a lead byte with the top three bits
    // set also passes the 0xC0 mask.
    if ((b0 & 0xE0) == 0xE0) {
        // p[1] is tested first, so p[2] is read only when the terminator has not been reached yet.
        if (p[1] == 0 || p[2] == 0) {
            p += p[1] == 0 ? 1 : 2;
            return false;
        }
        *unit = static_cast<char16_t>(((b0 << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)) & 0xFFFF);
        p += 3;
        return true;
    }
    // A byte of 0x80 to 0xBF fails both lead tests and drops to the last case, where it counts as
    // one character of its low seven bits.
    if ((b0 & 0xC0) == 0xC0) {
        if (p[1] == 0) {
            p += 1;
            return false;
        }
        *unit = static_cast<char16_t>(((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu));
        p += 2;
        return true;
    }
    *unit = static_cast<char16_t>(b0 & 0x7F);
    p += 1;
    return true;
}

// Decodes until the terminator or until limit units are written; returns the units.
size_t DecodeInto(const char* src, char16_t* dest, size_t limit) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
    size_t out = 0;
    // Each pass moves p by at least one byte, so the loop ends and never yields more units than
    // there are source bytes.
    while (*p && out < limit) {
        char16_t unit;
        if (DecodeUnit(p, &unit)) dest[out++] = unit;
    }
    return out;
}

// One conversion descriptor per direction and thread, opened on first use.
class IconvChannel {
public:
    IconvChannel(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvChannel() {
        if (Ok()) iconv_close(cd_);
    }
    IconvChannel(const IconvChannel&) = delete;
    IconvChannel& operator=(const IconvChannel&) = delete;

    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the input; whatever iconv cannot take becomes `bad`
    // (a skip of `step` bytes, or the end for a cut-off tail).
    std::string Convert(const char* data, size_t size, const std::string& bad, size_t step) {
        std::string out;
        if (!Ok() || size == 0) return out;
        // The descriptor is reused from call to call, so its shift state is reset in case the
        // previous text stopped in the middle of a character.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // This need not hold the whole result: when it fills up, iconv reports E2BIG and the loop
        // goes round with the buffer emptied.
        std::vector<char> buffer(size * 4 + 16);
        // iconv's parameter is a pointer to non-const char, though it does not write to the input.
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        while (inLeft > 0) {
            char* dest = buffer.data();
            size_t destLeft = buffer.size();
            size_t result = iconv(cd_, &in, &inLeft, &dest, &destLeft);
            // iconv also moves the output pointer when it stops on an error, so what was converted
            // up to that point is kept before the error is handled.
            out.append(buffer.data(), buffer.size() - destLeft);
            if (result != static_cast<size_t>(-1)) break;
            // in and inLeft already stand behind the converted part, so the next pass resumes
            // there.
            if (errno == E2BIG) continue;
            out += bad;
            // Only EILSEQ, an invalid sequence, is skipped; a cut-off tail (EINVAL) ends the text.
            // The comparison with step also keeps inLeft from wrapping below zero.
            if (errno != EILSEQ || inLeft <= step) break;
            in += step;
            inLeft -= step;
            // Start the rest from the initial state, so that the rejected bytes do not affect it.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

// The replacement is passed as the two bytes FD FF, since Convert appends it to raw UTF-16LE
// output. A bad byte is skipped alone, because the byte after it may begin a valid character.
std::u16string Cp949ToUtf16(const char* text, size_t size) {
    thread_local IconvChannel channel(kUtf16, kCodePage949);
    const std::string bad{static_cast<char>(kReplacement & 0xFF), static_cast<char>(kReplacement >> 8)};
    std::string bytes = channel.Convert(text, size, bad, 1);
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

// The step of 2 skips one whole UTF-16 unit, which keeps the input aligned, while the replacement
// is a single byte because the output is code page 949.
std::string Utf16ToCp949(const std::u16string& text) {
    thread_local IconvChannel channel(kCodePage949, kUtf16);
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return channel.Convert(bytes.data(), bytes.size(), "?", 2);
}

// Code page 949 bytes up to the first NUL, as UTF-8.
std::string Cp949ToUtf8(const char* text, size_t size) {
    // Reads at most size bytes, so the input needs no terminator.
    size = strnlen(text, size);
    if (size == 0) return {};
    // Code page 949 keeps ASCII as it is.
    if (std::all_of(text, text + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text, size);
    std::u16string wide = Cp949ToUtf16(text, size);
    // Three bytes per unit is the worst case, and the extra one is for the NUL that Utf16ToUtf8
    // writes; the resize then cuts the string to the bytes used.
    std::string out(wide.size() * 3 + 1, '\0');
    out.resize(Utf16ToUtf8(wide.data(), static_cast<int>(wide.size()), &out[0]));
    return out;
}

// Only the space counts, so TrimString leaves tabs and line breaks in place.
bool IsBlank(char c) { return c == ' '; }

// The three tables follow the order in which Unicode composes Hangul syllables. The empty initial
// stands for the silent consonant.
constexpr const char* kInitials[19] = {"G", "K", "N", "D", "T", "R", "M", "B", "P", "S",
                                       "Sh", "", "J", "C", "Ch", "Kh", "Th", "Ph", "H"};
constexpr const char* kMedials[21] = {"a",  "ae", "ya",  "yae", "eo", "e",  "yeo",
                                      "ye", "o",  "wa",  "wae", "wae", "yo", "oo",
                                      "wo", "wai", "we", "yu",  "oo", "euy", "i"};
// Entry 0 is a syllable without a final consonant. The longest parts have 2, 3 and 2 letters, so a
// syllable takes at most 7 bytes, within the 8 per unit that callers provide; longer entries would
// break that.
constexpr const char* kFinals[28] = {"",  "k", "k", "k",  "n",  "n",  "n",  "t", "l",  "k",
                                     "m", "v", "t", "lt", "lp", "lh", "m",  "v", "v",  "t",
                                     "t", "ng", "t", "t", "k",  "t",  "p",  "t"};
constexpr char16_t kFirstSyllable = 0xAC00;
constexpr char16_t kLastSyllable = 0xD7A3;

// Exists only for its address, which GetModuleDirUtf8 uses to find the library that contains this
// code.
void ModuleAnchor() {}

}  // namespace

// A null source or a count below 1 still leaves a terminated empty string. The returned count
// leaves out the NUL.
int Utf16ToUtf8(const char16_t* src, int n, char* dest) {
    if (dest == nullptr) return 0;
    int out = 0;
    for (int i = 0; src != nullptr && i < n; ++i) out += EncodeUnit(src[i], dest + out);
    dest[out] = 0;
    return out;
}

std::string Utf16ToUtf8String(const char16_t* src) {
    if (src == nullptr) return {};
    int n = 0;
    while (src[n]) ++n;
    std::string out(3 * static_cast<size_t>(n) + 1, '\0');
    out.resize(Utf16ToUtf8(src, n, &out[0]));
    return out;
}

int Utf16ToUtf8Bounded(const char16_t* src, char* dest, size_t capacity) {
    if (src == nullptr || dest == nullptr || capacity == 0) return 0;
    size_t out = 0;
    for (const char16_t* p = src; *p; ++p) {
        size_t length = static_cast<size_t>(EncodedLength(*p));
        // The extra 1 reserves the NUL. With a capacity of 4, one Hangul syllable fits (0 + 3 +
        // 1), and a second one stops the loop.
        if (out + length + 1 > capacity) break;
        out += static_cast<size_t>(EncodeUnit(*p, dest + out));
    }
    dest[out] = 0;
    return static_cast<int>(out);
}

int Utf8ToUtf16(const char* src, char16_t* dest) {
    if (dest == nullptr) return 0;
    // The largest size_t means no limit, so the caller alone must provide the room.
    size_t out = src == nullptr ? 0 : DecodeInto(src, dest, static_cast<size_t>(-1));
    dest[out] = 0;
    return static_cast<int>(out);
}

std::u16string Utf8ToUtf16String(const char* src) {
    if (src == nullptr || *src == 0) return {};
    // A unit uses up at least one source byte, so the byte count is enough room.
    std::u16string out(std::strlen(src), u'\0');
    out.resize(DecodeInto(src, &out[0], out.size()));
    return out;
}

int Utf8ToUtf16Bounded(const char* src, char16_t* dest, size_t capacity) {
    if (src == nullptr || dest == nullptr || capacity == 0) return 0;
    // One unit is kept back for the NUL; a capacity of 1 therefore gives an empty string.
    size_t out = DecodeInto(src, dest, capacity - 1);
    dest[out] = 0;
    return static_cast<int>(out);
}

int Utf8ToUtf16Short(const char* src, char16_t* dest) {
    constexpr size_t kShortUnits = 10;
    return Utf8ToUtf16Bounded(src, dest, kShortUnits);
}

std::string ToUtf8ByCharset(const std::string& text, const char*) {
    return Cp949ToUtf8(text.data(), text.size());
}

std::string FromUtf8ByCharset(const std::string& utf8, const char*) {
    std::u16string wide = Utf8ToUtf16String(utf8.c_str());
    // Decoding can yield a zero unit from nonzero bytes (C0 80), and the text ends there.
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    if (wide.empty()) return {};
    return Utf16ToCp949(wide);
}

void CharsetToUtf8Buffer(const char* text, char* dest, size_t size) {
    if (dest == nullptr || size == 0) return;
    // Emptied before the text is checked, so a null text also leaves a terminated string.
    dest[0] = 0;
    if (text == nullptr) return;
    std::string utf8 = ToUtf8ByCharset(text, "euc-kr");
    size_t length = utf8.size();
    // Backs up while the first byte to be dropped is a continuation byte. With size 6 and two
    // three-byte syllables, length goes from 5 to 3 and the first syllable stays whole.
    if (length >= size) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(dest, utf8.data(), length);
    dest[length] = 0;
}

bool EucKrTextToUtf8(const unsigned char* bytes, int length, char* dest) {
    constexpr int kMaxLength = 999;
    if (dest == nullptr) return false;
    dest[0] = 0;
    if (bytes == nullptr || length < 1 || length > kMaxLength) return false;
    std::string utf8 = Cp949ToUtf8(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    // The copy includes the NUL. An input byte gives at most three output bytes, the case of a bad
    // byte turned into U+FFFD.
    std::memcpy(dest, utf8.c_str(), utf8.size() + 1);
    return true;
}

void TrimString(std::string& s) {
    size_t first = 0;
    while (first < s.size() && IsBlank(s[first])) ++first;
    // Stopping at first makes a string of nothing but blanks come out empty.
    size_t last = s.size();
    while (last > first && IsBlank(s[last - 1])) --last;
    s = s.substr(first, last - first);
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// stay as they are.
void ToUpperString(std::string& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void ToLowerString(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string FormatString(const char* format, ...) {
    if (format == nullptr) return {};
    std::vector<char> buffer(1024);
    for (;;) {
        // vsnprintf uses up the argument list, so each attempt has to start it anew.
        va_list args;
        va_start(args, format);
        int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (length < 0) return {};
        // The length excludes the NUL, so a result as long as the buffer was cut and needs another
        // pass. 5000 bytes succeed at the fourth size, 8192.
        if (static_cast<size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

void RomanizeHangul(const char16_t* src, char* dest) {
    if (dest == nullptr) return;
    char* out = dest;
    for (const char16_t* p = src; p != nullptr && *p; ++p) {
        if (*p < kFirstSyllable || *p > kLastSyllable) {
            // A zero low byte (e.g. U+3000) would end the text early.
            char low = static_cast<char>(*p & 0xFF);
            *out++ = low != 0 ? low : '?';
            continue;
        }
        // The index is initial * 588 + medial * 28 + final. U+D55C gives 10588, which splits into
        // 18, 0 and 4: "H", "a", "n".
        int index = *p - kFirstSyllable;
        char* syllable = out;
        for (const char* part : {kInitials[index / (21 * 28)], kMedials[index / 28 % 21], kFinals[index % 28]}) {
            size_t length = std::strlen(part);
            std::memcpy(out, part, length);
            out += length;
        }
        // Capitalises a syllable whose initial is silent: U+C544 gives "a" and becomes "A". Other
        // initials already start with a capital.
        if (out > syllable && *syllable >= 'a' && *syllable <= 'z') *syllable = static_cast<char>(*syllable - 'a' + 'A');
    }
    *out = 0;
}

int GetModuleDirUtf8(std::string* dest) {
    if (dest == nullptr) return 0;
    *dest = platform::ModuleDirOf(reinterpret_cast<const void*>(&ModuleAnchor));
    return 1;
}
