// The web service the library's parts talk to: the one HTTP client and the requests they share
// (song count, update date, a song's MIDI download and the loading popup).
#ifndef LUMETTO_LIBRARY_LIBRARY_SERVICE_H
#define LUMETTO_LIBRARY_LIBRARY_SERVICE_H

#include <memory>

#include "library/web_requests.h"

class DownloadFile;

class LibraryService {
public:
    LibraryService(ServiceRoots roots, WebRequests::MainInvoker invokeMain);
    // The shared requests go first, then the client.
    ~LibraryService();
    LibraryService(const LibraryService&) = delete;
    LibraryService& operator=(const LibraryService&) = delete;

    DownloadFile* client() const { return client_.get(); }
    WebRequests& webRequests() { return *webRequests_; }
    const WebRequests& webRequests() const { return *webRequests_; }

private:
    std::unique_ptr<DownloadFile> client_;
    std::unique_ptr<WebRequests> webRequests_;
};

#endif
