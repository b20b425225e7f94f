/*
 * Builds the HTTP client, then the requests that receive its raw pointer, so client_ must stay
 * declared before webRequests_.
 */
#include "library/library_service.h"

#include "library/download_file.h"

LibraryService::LibraryService(ServiceRoots roots, WebRequests::MainInvoker invokeMain)
    : client_(std::make_unique<DownloadFile>()),
      webRequests_(std::make_unique<WebRequests>(client_.get(), std::move(roots), std::move(invokeMain))) {}

LibraryService::~LibraryService() {
    webRequests_.reset();
    client_.reset();
}
