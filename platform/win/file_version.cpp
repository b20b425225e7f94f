/*
 * Answers the Windows version queries from a version record read out of a file.
 * GetFileVersionInfoSizeW gives the block size, GetFileVersionInfoW fills a caller's buffer of at
 * least that size, and VerQueryValueW then works on the block alone, without the file. Results
 * point into the block, so it must outlive them. FirstTranslationString runs the whole sequence
 * and copies its text out before the block is released.
 */
#include "platform/win/file_version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/file_system.h"
#include "platform/win/last_error.h"
#include "platform/win/utf.h"
#include "platform/win/version_record.h"

namespace win {
namespace {

// The block GetFileVersionInfo fills: a tag, the record's size, the fixed information
// made from the record, then the record itself.
constexpr uint32_t kBlockTag = 0x31425657;  // "WVB1"
// Two 32-bit words, the tag and the record size, come first. The fixed information takes 52 bytes,
// so the record starts at byte 60.
constexpr size_t kFixedOffset = 8;
constexpr size_t kRecordOffset = kFixedOffset + sizeof(VS_FIXEDFILEINFO);

// Succeeds only if the record was both read and decoded, so callers can rely on the bytes being
// decodable. Otherwise it sets the last error itself.
bool ReadRecord(const std::string& path, std::string* bytes) {
    winplat::VersionRead read = winplat::ReadVersionSection(winplat::HostPath(path), bytes);
    winplat::VersionRecordView view;
    if (read == winplat::VersionRead::Read &&
        winplat::DecodeVersionRecord(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), &view)) {
        return true;
    }
    SetLastError(read == winplat::VersionRead::NoFile ? ERROR_FILE_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}

// Folds only the letters A to Z; other characters must match exactly.
bool SameNoCase(const std::u16string& a, const char16_t* b, size_t length) {
    if (a.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Takes two little-endian 16-bit values, language then character set. Bytes 09 04 B0 04 become
// "040904b0", eight digits plus the terminator in a nine-byte buffer.
std::u16string TranslationName(const unsigned char* pair) {
    char text[9];
    std::snprintf(text, sizeof text, "%04x%04x", pair[0] | (pair[1] << 8), pair[2] | (pair[3] << 8));
    return winplat::Utf16FromUtf8(text);
}

BOOL Answer(void* at, UINT size, void** value, UINT* length) {
    *value = at;
    *length = size;
    return TRUE;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(const char16_t* path, DWORD* handle) {
    if (handle != nullptr) *handle = 0;
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string bytes;
    // The record is read and decoded in full just to learn its size; GetFileVersionInfoW reads the
    // file again.
    if (!ReadRecord(winplat::Utf8FromUtf16(path), &bytes)) return 0;
    return static_cast<DWORD>(kRecordOffset + bytes.size());
}

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle) {
    std::u16string wide = winplat::Utf16FromUtf8(path);
    return GetFileVersionInfoSizeW(path == nullptr ? nullptr : wide.c_str(), handle);
}

BOOL GetFileVersionInfoW(const char16_t* path, DWORD, DWORD size, void* data) {
    if (path == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string bytes;
    if (!ReadRecord(winplat::Utf8FromUtf16(path), &bytes)) return FALSE;
    // Checked against the record as it is now, which matters if the file changed since its size
    // was asked for.
    if (size < kRecordOffset + bytes.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    winplat::VersionRecordView view;
    // The result needs no test, since ReadRecord has already decoded these same bytes.
    winplat::DecodeVersionRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &view);
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BDu;
    fixed.dwStrucVersion = 0x00010000u;
    fixed.dwFileVersionMS = (DWORD{view.fixed[0]} << 16) | view.fixed[1];
    fixed.dwFileVersionLS = (DWORD{view.fixed[2]} << 16) | view.fixed[3];
    // The product version repeats the file version; fields not set here stay zero.
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileOS = 0x00040004u;  // NT, 32-bit Windows
    fixed.dwFileType = 2;          // a library
    auto* block = static_cast<unsigned char*>(data);
    uint32_t header[2] = {kBlockTag, static_cast<uint32_t>(bytes.size())};
    // Copied bytewise, so the caller's buffer needs no special alignment. These offsets must stay
    // in step with those VerQueryValueW uses.
    std::memcpy(block, header, sizeof header);
    std::memcpy(block + kFixedOffset, &fixed, sizeof fixed);
    std::memcpy(block + kRecordOffset, bytes.data(), bytes.size());
    return TRUE;
}

BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* data) {
    std::u16string wide = winplat::Utf16FromUtf8(path);
    return GetFileVersionInfoW(path == nullptr ? nullptr : wide.c_str(), handle, size, data);
}

BOOL VerQueryValueW(const void* block, const char16_t* subBlock, void** value, UINT* length) {
    // Failures in this function return FALSE without setting the last error.
    if (block == nullptr || subBlock == nullptr || value == nullptr || length == nullptr) return FALSE;
    auto* base = static_cast<unsigned char*>(const_cast<void*>(block));
    uint32_t header[2];
    std::memcpy(header, base, sizeof header);
    // The tag shows that GetFileVersionInfoW filled the block. The caller passes no block size, so
    // the record's length comes from the second header word.
    if (header[0] != kBlockTag) return FALSE;
    unsigned char* record = base + kRecordOffset;
    winplat::VersionRecordView view;
    if (!winplat::DecodeVersionRecord(record, header[1], &view)) return FALSE;

    std::u16string path = subBlock;
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    if (path == u"\\") return Answer(base + kFixedOffset, sizeof(VS_FIXEDFILEINFO), value, length);
    if (SameNoCase(path, u"\\VarFileInfo\\Translation", 24)) {
        if (view.translationCount == 0) return FALSE;
        return Answer(record + view.translationsOffset, static_cast<UINT>(4 * view.translationCount), value, length);
    }
    const std::u16string prefix = u"\\StringFileInfo\\";
    // The 16-character prefix needs ten more: eight hex digits, a backslash and at least one
    // character of name. The backslash is therefore at index 24 and the name starts at 25.
    if (path.size() < prefix.size() + 10 || !SameNoCase(path.substr(0, prefix.size()), prefix.c_str(), prefix.size()) ||
        path[prefix.size() + 8] != u'\\') {
        return FALSE;
    }
    std::u16string language = path.substr(prefix.size(), 8);
    std::u16string name = path.substr(prefix.size() + 9);
    bool listed = false;
    // The language must be one the record lists, compared without regard to case, so "040904B0"
    // finds "040904b0".
    for (size_t i = 0; i < view.translationCount && !listed; ++i) {
        std::u16string pair = TranslationName(record + view.translationsOffset + 4 * i);
        listed = SameNoCase(pair, language.c_str(), language.size());
    }
    if (!listed) return FALSE;
    // The strings form one list for the whole record, so each listed language reaches the same
    // texts.
    for (const auto& text : view.strings) {
        // Units are two bytes each; copying the key out avoids reading it in place as char16_t.
        std::u16string key(text.keyUnits, u'\0');
        std::memcpy(key.data(), record + text.keyOffset, 2 * text.keyUnits);
        if (SameNoCase(name, key.c_str(), key.size())) {
            return Answer(record + text.valueOffset, static_cast<UINT>(text.valueUnits + 1), value, length);
        }
    }
    return FALSE;
}

}  // namespace win

namespace winplat {

// The length changes its unit between the two queries: bytes for the translations, characters for
// the string.
std::u16string FirstTranslationString(const std::u16string& path, const std::u16string& name) {
    win::DWORD handle = 0;
    win::DWORD size = win::GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!win::GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return {};
    void* value = nullptr;
    win::UINT length = 0;
    // One translation takes four bytes, so anything shorter holds no language to ask for.
    if (!win::VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < 4) return {};
    std::u16string query = u"\\StringFileInfo\\" + win::TranslationName(static_cast<const unsigned char*>(value)) + u"\\" + name;
    if (!win::VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
    // The length counts the terminator, hence the minus one; a zero length was turned away above.
    std::u16string text(length - 1, u'\0');
    std::memcpy(text.data(), value, 2 * text.size());
    // Also ends the text at the first embedded null; with none, find returns npos and the whole
    // text is kept.
    return text.substr(0, text.find(u'\0'));
}

}  // namespace winplat
