// A full disk for the tests: while a FileSizeLimit lives, writes past `bytes` in any file fail
// with "File too large" (EFBIG), as writes on a full disk fail with "No space left on device".
// It holds for root too, which a read-only folder would not stop.
#ifndef LUMETTO_TESTS_FILE_SIZE_LIMIT_H
#define LUMETTO_TESTS_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

#endif
