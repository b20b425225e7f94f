/*
 * Stores and reads registry values for the driver's tests and points the simulator at a JSON
 * description of endpoints. Values are compared as raw bytes, so Utf16Bytes and DwordBytes build
 * exactly what the setters store. The simulator finds its description through an environment
 * variable, which UseEndpoints sets and TearDown removes.
 */
#include "ferrolin/tests/driver_fixture.h"

#include <stdlib.h>

#include <cstring>

#include "platform/win/utf.h"

namespace ferrolintest {

using namespace win;

const char kTwoEndpoints[] = R"json({"endpoints": [
  {"id": "spk", "name": "Speakers (Sim)", "flow": "render", "default": true,
   "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}},
  {"id": "mic", "name": "Mic (Sim)", "flow": "capture", "default": true,
   "formats": {"exclusive": [[44100, 2, 16], [48000, 2, 16]]}}]})json";

namespace {
const char kSettings[] = "Software\\ASIO\\Ferrolin";
}  // namespace

// `present` turns true only when the whole value was read. A key that does not open, an absent
// value and one longer than the 1024-byte buffer all leave it false with no bytes.
StoredValue ReadStored(HKEY root, const std::string& path, const char* name) {
    StoredValue value;
    HKEY key = nullptr;
    if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return value;
    BYTE data[1024];
    // Holds the buffer's room before the query and the value's length after it.
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, winplat::Utf16FromUtf8(name ? name : "").c_str(), nullptr, &value.type, data, &size) ==
        ERROR_SUCCESS) {
        value.present = true;
        value.bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    RegCloseKey(key);
    return value;
}

StoredValue Setting(const char* name) { return ReadStored(HKEY_CURRENT_USER, kSettings, name); }

void SetDword(const char* name, uint32_t value) {
    HKEY key = nullptr;
    // A fatal assertion in a helper leaves just the helper; the calling test goes on.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettings, &key));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void SetText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(root, path.c_str(), &key));
    // The length counts the terminator, as REG_SZ data should.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

void SetIdText(const char* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettings, &key));
    std::string bytes = Utf16Bytes(text);
    RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// Little-endian units and a two-byte terminator: u"mic" becomes 8 bytes.
std::string Utf16Bytes(const std::u16string& text) { return winplat::LeBytesFromUnits(text) + std::string(2, '\0'); }

std::string DwordBytes(uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Call it before making a Driver, whose constructor lists the endpoints. A second call in a test
// writes to the same path.
void DriverTest::UseEndpoints(const std::string& config) {
    std::string path = root_.path() + "/casim.json";
    winplattest::WriteWholeFile(path, config);
    setenv("CASIM_CONFIG", path.c_str(), 1);
}

// The variable belongs to the process, so it would otherwise carry over into the next test.
void DriverTest::TearDown() { unsetenv("CASIM_CONFIG"); }

}  // namespace ferrolintest
