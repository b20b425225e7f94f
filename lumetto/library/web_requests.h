// The requests every part of the song library shares: the catalogue's song count and last
// update date, a song's MIDI download, and the loading popup with its failure notices.
#ifndef LUMETTO_LIBRARY_WEB_REQUESTS_H
#define LUMETTO_LIBRARY_WEB_REQUESTS_H

#include <QGenericArgument>
#include <QString>

#include <functional>

#include "library/service_root.h"

class DownloadFile;

// Writes a file through `write(partPath)` beside `target` and gives it the target's name only when
// the write succeeded with a non-empty file: 1. Otherwise (0) the earlier target stays as it was.
int replaceWhenComplete(const QString& target, const std::function<bool(const QString& partPath)>& write);

class WebRequests {
public:
    // Calls a function of the main QML object, queued.
    using MainInvoker = std::function<void(const char* function, QGenericArgument argument)>;
    // The page folder under the service root.
    static constexpr const char* kPageFolder = "user/piano/_xml/";
    static constexpr int kCountTimeoutMs = 5000;
    static constexpr int kMidiTimeoutMs = 7000;

    WebRequests(DownloadFile* client, ServiceRoots roots, MainInvoker invokeMain);

    const ServiceRoots& roots() const { return roots_; }
    // service root + page folder + page; the query follows.
    QString pageUrl(const char* page) const;

    // Songs in the catalogue; 0 until the service has answered with a count.
    int getTotalSongCnt();
    // The date of the newest song entry ("2021-03-04" of "2021-03-04 10:11:12"); empty until
    // the service has answered with one.
    QString getLastUpdateDate();

    // "<appFolder>/midi/temp.mid": the song downloaded last.
    static QString tempMidiPath(const QString& appFolder);
    // The song's MIDI file into `target`: 1 on success. The bytes go beside it first and take
    // its name only on success, so a failure (0) keeps the earlier file.
    int downloadSongMidi(const QString& songNo, const QString& target);

    void showLoadingPopup();
    // Closes the popup; reason 1 then tells of a failed MIDI download, 2 of a failed song list.
    void hideLoadingPopup(int reason);

private:
    DownloadFile* client_;
    ServiceRoots roots_;
    MainInvoker invokeMain_;
    int totalSongCnt_ = 0;
    QString lastUpdateDate_;
};

#endif
