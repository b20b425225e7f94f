// The decoded bytes the pages' pictures (covers, intro pictures, album pictures) may hold at
// once, those being decoded included. A picture that does not fit is refused: its item shows
// its placeholder, and the bytes come back as pictures are let go. Shared by threads.
#ifndef LUMETTO_LIBRARY_PICTURE_BUDGET_H
#define LUMETTO_LIBRARY_PICTURE_BUDGET_H

#include <QtGlobal>

#include <mutex>

class PictureBudget {
public:
    static constexpr qint64 kDefaultBytes = qint64(256) << 20;

    explicit PictureBudget(qint64 bytes = kDefaultBytes) : bytes_(bytes) {}

    // Takes `bytes` when they fit in what is left; false, taking nothing, when not.
    bool take(qint64 bytes);
    void giveBack(qint64 bytes);
    qint64 held() const;

private:
    const qint64 bytes_;
    mutable std::mutex mutex_;
    qint64 held_ = 0;
};

#endif
