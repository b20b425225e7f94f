// The simulated registry: every call checks its hive file for changes by other processes, and
// every change rewrites the whole file. Reads (at each driver rescan) should stay well below a
// millisecond; a write's cost grows with the hive, so it should grow about linearly with the keys.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/winreg/registry.h"

namespace {

using namespace win;

class ScratchRoot {
public:
    ScratchRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "winplat-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
        setenv("WINPLAT_ROOT", path_.c_str(), 1);
    }
    ~ScratchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        unsetenv("WINPLAT_ROOT");
    }

private:
    std::string path_;
};

// A hive of `keys` device keys with five values each, as the driver's settings tree grows.
void FillSettings(int keys) {
    for (int i = 0; i < keys; ++i) {
        HKEY key = nullptr;
        std::string path = "SOFTWARE\\TAVRIX v2 by Korrin\\Defaults\\" + std::to_string(10000000 + i);
        RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key);
        for (const char* name : {"KernelBuffers", "BufferPosition", "LtcyIn", "LtcyOut", "BufferSize"}) {
            DWORD value = static_cast<DWORD>(i);
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
        }
        RegCloseKey(key);
    }
}

void BM_QueryValue(benchmark::State& state) {
    ScratchRoot root;
    FillSettings(static_cast<int>(state.range(0)));
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TAVRIX v2 by Korrin\\Defaults\\10000000", 0, KEY_READ, &key);
    for (auto _ : state) {
        DWORD value = 0, size = 4;
        benchmark::DoNotOptimize(RegQueryValueExA(key, "BufferSize", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    }
    RegCloseKey(key);
}
BENCHMARK(BM_QueryValue)->Arg(10)->Arg(100)->Arg(400);

void BM_SetValue(benchmark::State& state) {
    ScratchRoot root;
    FillSettings(static_cast<int>(state.range(0)));
    HKEY key = nullptr;
    RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\TAVRIX v2 by Korrin\\Defaults\\10000000", 0, KEY_ALL_ACCESS, &key);
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        benchmark::DoNotOptimize(RegSetValueExA(key, "BufferSize", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
    }
    RegCloseKey(key);
}
BENCHMARK(BM_SetValue)->Arg(10)->Arg(100)->Arg(400);

}  // namespace
