/*
 * Keeps a parsed tree of each hive in the process and brings it in step with a file that other
 * processes share. WithHive takes the cache mutex, then the hive's flock, reloads the tree if the
 * file's stamp differs, and runs the caller's work on it. A reported change is rendered to text
 * and swapped in by rename before the locks are released. Flushing to disk is a separate step, so
 * a finished write is visible to others before it is durable.
 */
#include "platform/winreg/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/win/debug_output.h"
#include "platform/win/state_root.h"
#include "platform/winreg/hive_text.h"

namespace winplat {
namespace {

// Identifies one state of the file. The inode takes part because a rename brings in a new file
// that could match the old one in size and time. Two absent files compare equal.
struct FileStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long seconds = 0;
    long nanoseconds = 0;

    bool operator==(const FileStamp& o) const {
        return present == o.present && device == o.device && inode == o.inode && size == o.size &&
               seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};

struct CachedHive {
    // Needed besides the stamp: a default stamp equals that of a missing file, so the stamp alone
    // could not show that nothing was loaded yet.
    bool loaded = false;
    FileStamp stamp;
    KeyNode root;
};

struct HiveCache {
    // Recursive, so work on one hive can call WithHive for another on the same thread.
    std::recursive_mutex lock;
    std::map<std::string, CachedHive> byFile;
};

HiveCache& Cache() {
    static HiveCache& cache = *new HiveCache;  // outlives the static destructors of drivers
    return cache;
}

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return stamp;
    stamp.present = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.seconds = info.st_mtim.tv_sec;
    stamp.nanoseconds = info.st_mtim.tv_nsec;
    return stamp;
}

bool ReadFile(const std::string& path, std::string* text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text->clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text->append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

void Load(const std::string& hive, const std::string& path, CachedHive& cached) {
    // Starting empty means that a missing file reads as a hive without keys.
    cached.root = KeyNode();
    std::string text;
    if (ReadFile(path, &text)) {
        ParsedRegistry parsed = ParseRegistryText(text);
        for (const std::string& problem : parsed.problems) ReportDebugLine("hive " + path + ": " + problem);
        for (auto& entry : parsed.hives) {
            // Each file holds one hive; keys of others are reported and dropped, and the next
            // write leaves them out.
            if (entry.first == hive) cached.root = std::move(entry.second);
            else ReportDebugLine("hive " + path + ": keys of " + entry.first + " ignored");
        }
    }
    cached.loaded = true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    // The fixed name is free of clashes because writers hold the exclusive flock. Staying in the
    // same folder lets rename replace the file in one step, so a reader sees the old text or the
    // new, not a mixture.
    std::string temporary = path + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        // write may take less than it was given, so the loop goes on from where it stopped.
        done += static_cast<size_t>(wrote);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// An flock on the hive's lock file, released when it ends.
class HiveLock {
public:
    HiveLock(const std::string& path, HiveAccess access, bool create) {
        // Without create, a missing lock file leaves the lock unheld. The lock has its own file
        // because rename gives the hive file a new inode, and a lock on the old one would exclude
        // nobody.
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
        if (fd_ < 0) return;
        while (::flock(fd_, access == HiveAccess::Write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~HiveLock() {
        // Closing the descriptor also drops the flock.
        if (fd_ >= 0) ::close(fd_);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string RegistryFolder() { return StateRoot() + "/registry"; }

}  // namespace

std::string HiveFilePath(const std::string& hive) { return RegistryFolder() + "/" + hive + ".hive"; }

bool WithHive(const std::string& hive, HiveAccess access, const std::function<bool(KeyNode&)>& work) {
    std::string folder = RegistryFolder();
    std::string path = HiveFilePath(hive);
    HiveCache& cache = Cache();
    std::lock_guard<std::recursive_mutex> hold(cache.lock);
    if (access == HiveAccess::Write) {
        std::error_code ignored;
        // A failure here shows up below, when the lock file cannot be opened.
        std::filesystem::create_directories(folder, ignored);
    }
    HiveLock fileLock(folder + "/" + hive + ".lock", access, access == HiveAccess::Write);
    // A writer must hold the lock; a reader goes on without it, since it finds a complete file
    // either way.
    if (access == HiveAccess::Write && !fileLock.held()) return false;
    CachedHive& cached = cache.byFile[path];
    // Taken before loading, so a file replaced in between leaves an old stamp behind and is read
    // again next time.
    FileStamp stamp = StampOf(path);
    if (!cached.loaded || !(stamp == cached.stamp)) {
        Load(hive, path, cached);
        cached.stamp = stamp;
    }
    // Work gets the cached tree itself, so under Read it must not modify it: nothing would write
    // or undo the change.
    bool changed = work(cached.root);
    if (access == HiveAccess::Read || !changed) return true;
    if (!WriteFileAtomically(path, RenderBlocks(FlattenHive(hive, cached.root)))) {
        Load(hive, path, cached);  // back to what the file holds
        cached.stamp = StampOf(path);
        return false;
    }
    // Without a new stamp the next call would parse again what this process has just written.
    cached.stamp = StampOf(path);
    return true;
}

bool FlushHive(const std::string& hive) {
    std::string path = HiveFilePath(hive);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // nothing written yet: nothing to flush
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // The rename lives in the folder's own data, so the folder needs an fsync too.
    int folder = ::open(RegistryFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return ok;
}

}  // namespace winplat
