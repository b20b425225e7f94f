// The catalogue's requests: the category list, the books of a category, the songs of a book,
// the paged search and the search by one field; with the local category pictures and the
// search highlight.
#ifndef LUMETTO_LIBRARY_CATALOGUE_REQUESTS_H
#define LUMETTO_LIBRARY_CATALOGUE_REQUESTS_H

#include <QString>

#include "library/web_requests.h"

class CategoryModel;
class CategoryViewModel;
class DownloadFile;
class SongItem;
class SongListModel;
class ServiceReply;

class CatalogueRequests {
public:
    static constexpr int kCategoryTimeoutMs = 3000;
    static constexpr int kBookTimeoutMs = 3500;
    static constexpr int kBookSongsTimeoutMs = 5000;
    static constexpr int kSearchPageSize = 50;
    // The longest either search waits for its answer.
    static constexpr int kSearchTimeoutMs = 15000;

    // `web` gives the page addresses and the loading popup; `invokeMain` the failure toast.
    CatalogueRequests(DownloadFile* client, WebRequests* web, WebRequests::MainInvoker invokeMain);

    QString categoryListUrl() const;
    QString bookListUrl(const QString& fgid, const QString& fthe) const;
    QString bookSongsUrl(const QString& fnum1) const;
    QString searchPageUrl(const QString& text, int page) const;
    QString oneTypeSearchUrl(const QString& text, int type) const;

    // Appends the categories of the reply; false when the service gave none.
    bool loadCategoryList(CategoryModel& model);
    // The books of one category into the grid. The rows shown stay until the new ones come; a
    // list that does not come (late, an error, no rows) empties the grid, tells the song-list
    // toast and leaves bookListMissing() true until the next list comes. A call while an
    // earlier one waits (a click while the page loads) supersedes it: the earlier request is
    // dropped and leaves the grid and the loading popup to the newer one.
    void setCategoryViewModel(CategoryViewModel& model, const QString& fgid, const QString& fthe);
    bool bookListMissing() const { return bookListMissing_; }
    // The songs of one book, filtered by level (-1: all) and ordered by title or number; the old
    // rows stay, a failure and a newer call go as above, songListMissing() telling the failure.
    void setSmallSongListModel(SongListModel& list, const QString& fnum1, int level);
    bool songListMissing() const { return songListMissing_; }
    // The first page of a new text (first) or the next page of the current one. A first-page
    // call while a page is asked cancels it and the waiting call searches the newest text; a
    // next-page call then is ignored. A time-out or an HTTP error is told through the client's
    // problem report and adds nothing.
    void searchSong(SongListModel& list, const QString& text, bool first);
    // Every song whose composer (type 1) or title (otherwise) is like the text; failures are
    // told as for searchSong.
    void searchSongForOneType(SongListModel& list, const QString& text, int type);
    // Ends the waiting searches of either kind; their lists stay as they were.
    void cancelSearch();
    bool searchBusy() const { return searchBusy_; }
    void setSearchTimeLimit(int ms) { searchTimeLimitMs_ = ms; }

    // Books ordered by song number; all others by title.
    static bool isTitleOrderBook(int fnum1);
    // The local picture of a book, relative to the QML folder.
    static QString getDefaultCateImagePath(const QString& fnum1);
    // The first occurrence of `search` (ignoring case) in red; the texts around it escaped.
    static QString highLightSearchStr(const QString& whole, const QString& search);
    // The level text that a song's fsbj1 must equal under a filter of 0 to 3; empty otherwise.
    static QString levelText(int level);
    static SongItem songFromRow(const ServiceReply& reply, int row);

private:
    DownloadFile* client_;
    WebRequests* web_;
    WebRequests::MainInvoker invokeMain_;
    // A failed search's notice, through the client's problem report.
    void reportSearchProblem(const QString& url);

    // Drops the waiting request of one kind, named for cancelSync by its counter's address; the
    // number of the new one. Only the newest request of a kind fills its list.
    unsigned supersede(unsigned& asked);

    unsigned bookListsAsked_ = 0;
    unsigned bookSongsAsked_ = 0;
    bool bookListMissing_ = false;
    bool songListMissing_ = false;
    QString pendingSearch_;
    bool searchBusy_ = false;
    bool searchStopped_ = false;  // cancelSearch ended the waiting paged search
    int searchTimeLimitMs_ = kSearchTimeoutMs;
};

#endif
