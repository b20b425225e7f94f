// The simulated Windows a process sees: $WINPLAT_PROFILE, else <root>/profile.json.
// Missing or unusable keys keep their defaults.
#ifndef PLATFORM_WIN_PROFILE_H
#define PLATFORM_WIN_PROFILE_H

#include <cstdint>
#include <string>

namespace winplat {

enum class Wow64 { Absent, No, Yes };  // Absent: the system lacks IsWow64Process

struct Profile {
    uint32_t major = 6;
    uint32_t minor = 1;
    uint32_t productType = 1;  // 1 workstation
    uint32_t suiteMask = 0;
    int32_t serverR2 = 0;
    Wow64 wow64 = Wow64::No;
    bool admin = true;
    uint32_t lcid = 1033;
    bool animation = true;
    bool avrt = true;
    uint32_t shell32 = 6;
};

// Parses profile text; problems go to the debug sink and leave the defaults.
Profile ParseProfile(const std::string& text);

// The current profile, re-read when its file changes.
Profile CurrentProfile();

}  // namespace winplat

#endif
