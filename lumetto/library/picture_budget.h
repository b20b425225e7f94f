// The decoded bytes the pages' pictures (covers, intro pictures, album pictures) may hold at
// once, those being decoded included. A picture that does not fit now waits: it is tried again
// as bytes come back (a picture leaves the page, a decode ends), so a refusal for the moment's
// budget is never final. Only a picture larger than the whole budget is refused. Shared by threads.
#ifndef LUMETTO_LIBRARY_PICTURE_BUDGET_H
#define LUMETTO_LIBRARY_PICTURE_BUDGET_H

#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

class PictureBudget {
public:
    static constexpr qint64 kDefaultBytes = qint64(256) << 20;

    enum class Answer {
        Taken,
        Later,  // `retry` is kept, and called once when bytes come back
        Never,  // more than the whole budget
    };

    explicit PictureBudget(qint64 bytes = kDefaultBytes) : bytes_(bytes) {}

    // Takes `bytes` when they fit in what is left; false, taking nothing, when not.
    bool take(qint64 bytes);
    // Takes `bytes` when they fit; when they do not yet, keeps `retry` for the next give-back
    // (taking and keeping as one step, so no give-back in between is missed).
    Answer takeOrWait(qint64 bytes, std::function<void()> retry);
    // Gives bytes back and calls the retries kept so far, on the calling thread.
    void giveBack(qint64 bytes);
    qint64 held() const;
    // The retries kept.
    int waiting() const;

private:
    const qint64 bytes_;
    mutable std::mutex mutex_;
    qint64 held_ = 0;
    std::vector<std::function<void()>> waiting_;
};

#endif
