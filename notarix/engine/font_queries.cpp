// Faces of the engine's fonts: the notation font, the fixed text faces, lyric and chord faces.
#include <iconv.h>

#include <cstring>
#include <string>

#include "engine/font_queries.h"
#include "engine/notarix_engine.h"
#include "engine/settings.h"
#include "midi/text_encoding.h"
#include "notarix.h"

namespace {

// The two limits count different things: UTF-16 units for the incoming face and code page 949
// bytes for its narrow form.
constexpr size_t kFaceUnits = 259;
constexpr size_t kFaceBytes = 259;

// Fixed faces by font id; null rows take the notation, chord or lyric face.
constexpr const char* kFixedFaces[10] = {
    nullptr,
    "Batang",
    "MS Gothic",
    nullptr,
    nullptr,
    "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95",  // "나눔고딕"
    "\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95",
    "MS Gothic,BoldItalic",
    "Times New Roman",
    "Times New Roman",
};

// Leading bytes of a code page 949 text that form whole characters within the limit.
size_t Cp949Prefix(const std::string& text, size_t limit) {
    // The scan has to start at the front. A second byte in this code page can look like a letter
    // or like a first byte, so a character boundary cannot be found by stepping back from the
    // limit.
    size_t i = 0;
    while (i < text.size()) {
        const size_t width = static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
        // The second test drops a first byte whose partner is missing at the end of the text.
        if (i + width > limit || i + width > text.size()) break;
        i += width;
    }
    return i;
}

// Code page 949 form of a UTF-8 text; empty when any character has no form there.
std::string StrictCp949(const std::string& utf8) {
    if (utf8.empty()) return {};
    iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = utf8;
    // This is always enough room: a character takes at least one byte in UTF-8 and at most two in
    // code page 949.
    std::string out(in.size() * 2 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Closed before the result is examined, so the failure return below does not leak the
    // descriptor.
    iconv_close(cd);
    // A partly converted text is thrown away whole; callers get the full form or nothing.
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return {};
    // dstLeft is the unused tail, so this cuts the buffer to the bytes written.
    out.resize(out.size() - dstLeft);
    return out;
}

// The narrow form needs its own cut after the first one. A face of 150 Hangul syllables passes as
// 150 units but takes 300 bytes, and Cp949Prefix then stops at 258, because one more pair would
// reach 260. A null face is treated as an empty text.
void StoreFace(const char16_t* face, std::string* utf8, std::string* narrow) {
    std::u16string units = notarix::CutUtf16(face, kFaceUnits);
    *utf8 = Utf16ToUtf8String(units.c_str());
    std::string cp949 = StrictCp949(*utf8);
    narrow->assign(cp949, 0, Cp949Prefix(cp949, kFaceBytes));
}

}  // namespace

namespace notarix {

std::u16string CutUtf16(const char16_t* text, size_t maxUnits) {
    std::u16string out;
    if (text == nullptr) return out;
    for (size_t i = 0; text[i] != 0; ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        // A high surrogate is charged two units in advance. With a limit of 3, two letters
        // followed by a pair stop after the letters.
        if (out.size() + (high ? 2 : 1) > maxUnits) break;
        out.push_back(text[i]);
        // The test for zero keeps the index from stepping over the terminator when a text ends in
        // a lone high surrogate.
        if (high && text[i + 1] != 0) out.push_back(text[++i]);
    }
    return out;
}

void CopyUtf8Cut(const std::string& text, char* dest, int size) {
    if (dest == nullptr || size <= 0) return;
    // One byte is set aside for the NUL. If the text is longer, n moves back while it stands on a
    // continuation byte: a three-byte character with size 3 starts at n = 2 and ends at 0, giving
    // an empty string.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

}  // namespace notarix

extern "C" {

NX_API int NX_GetFontInfoStrs(int which, char* name, int nameSize, char* path, int pathSize) {
    CNotarix* e = notarix::PagesEngineWithStaff();
    if (e == nullptr || name == nullptr) return 0;
    // An unknown id still returns 1 but writes neither buffer, so callers should clear them first.
    if (which < 0 || which > 9) return 1;
    const notarix::ViewSettings& s = notarix::Settings();
    switch (which) {
        case 0:
            notarix::CopyUtf8Cut(e->MusicFont().musicFontFace, name, nameSize);
            // Id 0 alone fills path; for every other id the path buffer is left as it was.
            notarix::CopyUtf8Cut(e->MusicFont().musicFontPath, path, pathSize);
            break;
        case 3: notarix::CopyUtf8Cut(s.chordFontFace, name, nameSize); break;
        case 4: notarix::CopyUtf8Cut(s.lyricFontFace, name, nameSize); break;
        // Rows 0, 3 and 4 of the table are null and must keep their own cases above, because
        // building a std::string from a null pointer is undefined.
        default: notarix::CopyUtf8Cut(kFixedFaces[which], name, nameSize); break;
    }
    return 1;
}

NX_API int NX_SetLyricFont(const char16_t* face) {
    // An engine is enough here, no staff is needed: the faces are kept in the shared settings.
    if (notarix::Engine() == nullptr) return 0;
    notarix::ViewSettings& s = notarix::Settings();
    StoreFace(face, &s.lyricFontFace, &s.lyricFontFaceNarrow);
    return 1;
}

NX_API int NX_SetCodeFont(const char16_t* face) {
    if (notarix::Engine() == nullptr) return 0;
    notarix::ViewSettings& s = notarix::Settings();
    StoreFace(face, &s.chordFontFace, &s.chordFontFaceNarrow);
    return 1;
}

}  // extern "C"
