/*
 * Finds the profile file, parses its JSON over a set of defaults and hands out copies of the
 * result. CurrentProfile calls stat on the file each time and parses it again only when the path,
 * presence, size, inode or modification time differs from what the cache recorded. Each key is
 * checked separately, so one unusable value is reported and costs only its own setting. One mutex
 * guards the cache.
 */
#include "platform/win/profile.h"

#include <sys/stat.h>

#include <json/reader.h>
#include <json/value.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/win/debug_output.h"
#include "platform/win/state_root.h"

namespace winplat {
namespace {

constexpr size_t kMaxProfileBytes = 1 << 20;

void Complain(const std::string& key) { ReportDebugLine("profile: \"" + key + "\" is not usable, default kept"); }

// Returns true only when *out was written, so a caller can go through a temporary of another type,
// as serverR2 does. A negative number or a string is reported and leaves *out alone.
bool ReadUnsigned(const Json::Value& root, const char* key, uint32_t* out) {
    if (!root.isMember(key)) return false;
    const Json::Value& value = root[key];
    if (!value.isUInt()) {
        Complain(key);
        return false;
    }
    *out = value.asUInt();
    return true;
}

void ReadBool(const Json::Value& root, const char* key, bool* out) {
    if (!root.isMember(key)) return;
    const Json::Value& value = root[key];
    // Numbers do not count as booleans: "admin": 1 is reported and the default stays.
    if (value.isBool()) *out = value.asBool();
    else Complain(key);
}

std::string ProfilePath() {
    const char* path = std::getenv("WINPLAT_PROFILE");
    // An empty variable counts as unset.
    if (path != nullptr && *path != 0) return path;
    return StateRoot() + "/profile.json";
}

// The last loaded profile and the file state it came from. The size, inode and time mean something
// only while present is true.
struct CachedProfile {
    std::mutex lock;
    std::string path;
    struct timespec changed {};
    off_t size = -1;
    ino_t inode = 0;
    bool present = false;
    Profile profile;
};

}  // namespace

Profile ParseProfile(const std::string& text) {
    Profile profile;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // A top-level array or number can parse but is refused here, because the key lookups below
    // need an object.
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) {
        ReportDebugLine("profile: not a JSON object, defaults kept");
        return profile;
    }
    if (root.isMember("windows")) {
        const Json::Value& version = root["windows"];
        // Both numbers are taken or neither, so [6] or [6, "1"] cannot mix a new major version
        // with the default minor one.
        if (version.isArray() && version.size() == 2 && version[0].isUInt() && version[1].isUInt()) {
            profile.major = version[0].asUInt();
            profile.minor = version[1].asUInt();
        } else {
            Complain("windows");
        }
    }
    ReadUnsigned(root, "productType", &profile.productType);
    ReadUnsigned(root, "suiteMask", &profile.suiteMask);
    uint32_t serverR2 = 0;
    if (ReadUnsigned(root, "serverR2", &serverR2)) profile.serverR2 = static_cast<int32_t>(serverR2);
    if (root.isMember("wow64")) {
        const Json::Value& wow64 = root["wow64"];
        // An explicit null is a value here: it gives Absent, while a missing key keeps the default
        // No.
        if (wow64.isNull()) profile.wow64 = Wow64::Absent;
        else if (wow64.isBool()) profile.wow64 = wow64.asBool() ? Wow64::Yes : Wow64::No;
        else Complain("wow64");
    }
    ReadBool(root, "admin", &profile.admin);
    ReadUnsigned(root, "lcid", &profile.lcid);
    ReadBool(root, "animation", &profile.animation);
    ReadBool(root, "avrt", &profile.avrt);
    ReadUnsigned(root, "shell32", &profile.shell32);
    return profile;
}

Profile CurrentProfile() {
    static CachedProfile& cache = *new CachedProfile;  // outlives every static destructor
    std::string path = ProfilePath();
    struct stat info {};
    bool present = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // Held through reading and parsing, so threads that arrive together load a changed file once.
    // The mutex is not recursive, so nothing called below may come back into CurrentProfile.
    std::lock_guard<std::mutex> hold(cache.lock);
    bool same = path == cache.path && present == cache.present &&
                (!present || (info.st_size == cache.size && info.st_ino == cache.inode &&
                              info.st_mtim.tv_sec == cache.changed.tv_sec &&
                              info.st_mtim.tv_nsec == cache.changed.tv_nsec));
    if (same) return cache.profile;
    cache.path = path;
    cache.present = present;
    // Starts again from the defaults, so a deleted file or a removed key does not leave old values
    // behind.
    cache.profile = Profile();
    if (present) {
        cache.size = info.st_size;
        cache.inode = info.st_ino;
        cache.changed = info.st_mtim;
        // A file of exactly 1048576 bytes is still read. The refusal is cached like any result and
        // is not reported again until the file changes.
        if (static_cast<size_t>(info.st_size) > kMaxProfileBytes) {
            ReportDebugLine("profile: " + path + " is larger than 1 MiB, defaults kept");
        } else {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            cache.profile = ParseProfile(text.str());
        }
    }
    return cache.profile;
}

}  // namespace winplat
