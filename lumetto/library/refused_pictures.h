// The picture addresses refused in this run (too large, in a refused format, behind a refused
// redirect, sent compressed): asked for again within the back-off they fail at once, without the
// network, so a broken or hostile service costs one picture's limit per address, not one per
// showing. Forgotten after the back-off or when forget() is called (the list they came from is
// loaded anew). Shared by threads.
#ifndef LUMETTO_LIBRARY_REFUSED_PICTURES_H
#define LUMETTO_LIBRARY_REFUSED_PICTURES_H

#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>

class RefusedPictures {
public:
    static constexpr qint64 kBackOffMs = 10 * 60 * 1000;
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;

    RefusedPictures();
    explicit RefusedPictures(Clock clock) : clock_(std::move(clock)) {}

    void refuse(const QUrl& address, const QString& problem);
    // The problem it was refused for, or empty when it may be fetched.
    QString refused(const QUrl& address) const;
    void forget();

private:
    struct Refusal {
        qint64 at;
        QString problem;
    };
    const Clock clock_;
    mutable std::mutex mutex_;
    mutable QHash<QString, Refusal> refusals_;
};

#endif
