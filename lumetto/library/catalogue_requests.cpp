/*
 * Builds the catalogue's web queries and turns the replies into rows of the models on screen. A
 * load takes its address from a URL method, waits on the shared client and then makes items from
 * the reply's rows. The wait runs a nested event loop, so a click can enter this object again
 * before the first call returns; the counters and search flags exist for that case. A newer book
 * or song list replaces the older one, while a waiting paged search carries on with the newest
 * text.
 */
#include "library/catalogue_requests.h"

#include <QVariant>

#include <algorithm>
#include <iterator>
#include <map>

#include "library/category_model.h"
#include "library/category_view_model.h"
#include "library/download_file.h"
#include "library/query_value.h"
#include "library/service_fetch.h"
#include "library/service_reply.h"
#include "library/song_list_model.h"

namespace {

const int kPictureNumbers[] = {4,  5,  6,  19, 20, 21, 22, 23, 24, 27, 29, 30, 31, 32, 33,
                               35, 36, 39, 42, 46, 47, 48, 49, 50, 51, 54, 55, 56, 58, 33331};
const int kNumberOrderBooks[] = {5, 26, 31, 32, 33, 35, 36, 42, 46, 47};
const char* const kCateImageFolder = "../../svresources_1/image/CateImage/";

// Only what starts markup or an entity: quotes stay as the title has them.
QString escapeHtml(QString text) {
    // The ampersand goes first: replaced last, it would escape the new entities of the angle
    // brackets again.
    text.replace('&', QLatin1String("&amp;"));
    text.replace('<', QLatin1String("&lt;"));
    text.replace('>', QLatin1String("&gt;"));
    return text;
}

}  // namespace

// Both pointers are used without being owned, so their objects must outlive the requests made
// here. invokeMain may be empty: it is tested before the toast.
CatalogueRequests::CatalogueRequests(DownloadFile* client, WebRequests* web, WebRequests::MainInvoker invokeMain)
    : client_(client), web_(web), invokeMain_(std::move(invokeMain)) {}

QString CatalogueRequests::categoryListUrl() const {
    return web_->pageUrl("category.jsp") +
           "?pt=11113&page=1&pageSize=9999&kfield1=a1.f_the&kkey1=00001&kfield3=a1.f_del&kkey3=1"
           "&korder=a1.f_num1&kdesc=desc";
}

QString CatalogueRequests::bookListUrl(const QString& fgid, const QString& fthe) const {
    return web_->pageUrl("category.jsp") + "?pt=11113&page=1&pageSize=1000&kfield1=a1.f_gid&kkey1=" +
           queryValue(fgid) + "&kfield2=a1.f_the&kkey2=" + queryValue(fthe) +
           "&kfield3=a1.f_del&kkey3=1&korder=a1.f_num1&kdesc=desc";
}

QString CatalogueRequests::bookSongsUrl(const QString& fnum1) const {
    return web_->pageUrl("midi.jsp") + "?pt=11113&page=1&pageSize=9999&kfield1=a1.f_ref1&kkey1=" + queryValue(fnum1) +
           "&kfield2=a1.f_del&kkey2=1&korder=a1.f_ed&kdesc=desc";
}

// Pages count from 1. The page size must stay the one searchSong divides by, or pages would
// overlap or leave gaps.
QString CatalogueRequests::searchPageUrl(const QString& text, int page) const {
    const QString value = queryValue(text);
    return web_->pageUrl("midi.jsp") + "?pt=11115&page=" + QString::number(page) + "&pageSize=" +
           QString::number(kSearchPageSize) + "&kfield1=a1.f_tit1&kkey1=" + value + "&kfield2=a1.f_tit2&kkey2=" +
           value + "&kfield3=a1.f_del&kkey3=1&korder=a1.f_num1&kdesc=asc";
}

QString CatalogueRequests::oneTypeSearchUrl(const QString& text, int type) const {
    return web_->pageUrl("midi.jsp") + "?pt=11113&page=1&pageSize=99999&ksearch1=like&kfield1=" +
           (type == 1 ? "a1.f_tit2" : "a1.f_tit1") + "&kkey1=" + queryValue(text) + "&korder=a1.f_num1&kdesc=desc";
}

SongItem CatalogueRequests::songFromRow(const ServiceReply& reply, int row) {
    return SongItem(reply.field(row, "f_num1"), reply.field(row, "f_num2"), reply.field(row, "f_file1"),
                    reply.field(row, "f_tit1"), reply.field(row, "f_tit2"), reply.field(row, "f_sbj1"),
                    reply.field(row, "f_sbj2"));
}

// Rows are appended without clearing, so a second successful call on the same model lists the
// categories twice.
bool CatalogueRequests::loadCategoryList(CategoryModel& model) {
    int result = 0;
    const ServiceReply reply = fetchServiceReply(client_, categoryListUrl(), kCategoryTimeoutMs, &result);
    if (result != 0 || reply.rowCount() == 0) return false;
    for (int row = 0; row < reply.rowCount(); ++row)
        model.addItem(CategoryItem(reply.field(row, "f_gid"), reply.field(row, "f_the"), reply.field(row, "f_tit1")));
    return true;
}

// The counter's address tags the wait, its value numbers the call. The older call lies deeper in
// the stack and resumes only after the newer one returns, so it finds the counter raised: call 1
// waits, call 2 sets it to 2, and call 1 then sees 1 against 2 and leaves.
unsigned CatalogueRequests::supersede(unsigned& asked) {
    client_->cancelSync(&asked);
    return ++asked;
}

void CatalogueRequests::setCategoryViewModel(CategoryViewModel& model, const QString& fgid, const QString& fthe) {
    const unsigned asked = supersede(bookListsAsked_);
    web_->showLoadingPopup();
    const ServiceReply reply =
        fetchServiceReply(client_, bookListUrl(fgid, fthe), kBookTimeoutMs, nullptr, &bookListsAsked_);
    // A newer call took over the grid and the popup.
    if (asked != bookListsAsked_) return;
    model.clear();
    bookListMissing_ = reply.rowCount() == 0;
    if (bookListMissing_) {
        model.refresh();
        web_->hideLoadingPopup(0);
        // The toast names the list that failed: the category's books.
        if (invokeMain_) invokeMain_("showFailGetBookList", QGenericArgument(nullptr));
        return;
    }
    for (int row = 0; row < reply.rowCount(); ++row)
        model.addItem(CategoryViewItem(reply.field(row, "f_num1"), reply.field(row, "f_tit1"), QString()));
    model.refresh();
    web_->hideLoadingPopup(0);
}

// True for a number absent from the list: 26 gives false, 7 gives true. Text that is no number
// arrives as 0 and counts as title order.
bool CatalogueRequests::isTitleOrderBook(int fnum1) {
    return std::find(std::begin(kNumberOrderBooks), std::end(kNumberOrderBooks), fnum1) == std::end(kNumberOrderBooks);
}

QString CatalogueRequests::levelText(int level) {
    switch (level) {
        case 0: return QStringLiteral("Very Easy");
        case 1: return QStringLiteral("Easy");
        case 2: return QStringLiteral("Medium");
        case 3: return QStringLiteral("Hard");
        default: return QString();
    }
}

void CatalogueRequests::setSmallSongListModel(SongListModel& list, const QString& fnum1, int level) {
    const unsigned asked = supersede(bookSongsAsked_);
    web_->showLoadingPopup();
    const bool byTitle = isTitleOrderBook(fnum1.toInt());
    int result = 0;
    const ServiceReply reply =
        fetchServiceReply(client_, bookSongsUrl(fnum1), kBookSongsTimeoutMs, &result, &bookSongsAsked_);
    // A newer call took over the list and the popup.
    if (asked != bookSongsAsked_) return;
    list.clear();
    songListMissing_ = result != 0 || reply.rowCount() == 0;
    if (result != 0) {
        list.refresh();
        web_->hideLoadingPopup(2);
        return;
    }
    // The later of two equal keys stays.
    std::map<QString, SongItem> byTitleKey;
    // Numeric keys put song 9 before song 10, which text keys would not.
    std::map<int, SongItem> byNumberKey;
    for (int row = 0; row < reply.rowCount(); ++row) {
        const SongItem song = songFromRow(reply, row);
        // Level 2 keeps songs whose fsbj1 is exactly "Medium"; a level outside -1 to 3 compares
        // with an empty text.
        if (level != -1 && song.getFsbj1() != levelText(level)) continue;
        if (byTitle) byTitleKey.insert_or_assign(song.getFtit1(), song);
        else byNumberKey.insert_or_assign(song.getFnum1().toInt(), song);
    }
    for (const auto& entry : byTitleKey) list.addItem(entry.second);
    for (const auto& entry : byNumberKey) list.addItem(entry.second);
    list.refresh();
    // The reply's rows count here, not the filtered ones: a book whose songs all fail the level
    // filter still passes 0.
    web_->hideLoadingPopup(reply.rowCount() > 0 ? 0 : 2);
}

// The list itself holds the paging state, as its row count tells which page comes next. Once
// searchBusy_ is set, each way out must clear it, or later searches would be turned away.
void CatalogueRequests::searchSong(SongListModel& list, const QString& text, bool first) {
    if (searchBusy_) {
        // One request at a time: a new text cancels the waiting one, which then restarts with
        // the newest text; a next page waits for the user's next scroll.
        if (first) {
            pendingSearch_ = text;
            searchStopped_ = false;
            client_->abortSearchLoop();
        }
        return;
    }
    searchBusy_ = true;
    if (text.isEmpty()) {
        list.clear();
        list.refresh();
        searchBusy_ = false;
        return;
    }
    if (first) list.clear();
    const int count = list.rowCount();
    // A count that is no multiple of 50 means the last page came short: 73 rows stop here, 0 ask
    // for page 1 and 100 for page 3.
    if (count % kSearchPageSize != 0) {
        searchBusy_ = false;
        return;
    }
    QByteArray body;
    const QString url = searchPageUrl(text, count / kSearchPageSize + 1);
    // Only a cancelled wait gives -1. A time-out or an HTTP error gives 0 with an empty body and
    // goes on to the report below.
    if (client_->getWithoutTimeout(url, body, DownloadFile::kPageReplyLimit, searchTimeLimitMs_) == -1) {
        searchBusy_ = false;
        if (searchStopped_) {
            searchStopped_ = false;
            return;
        }
        const QString pending = pendingSearch_;
        // searchBusy_ is already false here; otherwise this call would take the busy branch and
        // only store the text again.
        searchSong(list, pending, true);
        return;
    }
    reportSearchProblem(url);
    const ServiceReply reply = readServiceReply(client_, url, body);
    for (int row = 0; row < reply.rowCount(); ++row) list.addItem(songFromRow(reply, row));
    if (first) list.refresh();
    searchBusy_ = false;
}

void CatalogueRequests::searchSongForOneType(SongListModel& list, const QString& text, int type) {
    if (text.isEmpty()) {
        list.clear();
        list.refresh();
        return;
    }
    const QString url = oneTypeSearchUrl(text, type);
    const ServiceReply reply = fetchServiceReply(client_, url, searchTimeLimitMs_, nullptr, this);
    if (client_->lastProblem() == DownloadFile::Problem::Cancelled) return;
    reportSearchProblem(url);
    list.clear();
    for (int row = 0; row < reply.rowCount(); ++row) list.addItem(songFromRow(reply, row));
    list.refresh();
}

// The two kinds wait in separate chains of the client, so each needs its own cancel.
// searchStopped_ makes the resumed searchSong end instead of starting the pending text.
void CatalogueRequests::cancelSearch() {
    if (searchBusy_) {
        searchStopped_ = true;
        client_->abortSearchLoop();
    }
    client_->cancelSync(this);
}

// Belongs right after a wait, since the client keeps only the latest outcome.
void CatalogueRequests::reportSearchProblem(const QString& url) {
    // A reply too large was told by the client already.
    const DownloadFile::Problem problem = client_->lastProblem();
    if (problem == DownloadFile::Problem::TimedOut || problem == DownloadFile::Problem::Error)
        client_->reportProblem(url, problem, problem == DownloadFile::Problem::Error ? client_->lastStatus() : 0);
}

// The number decides and the given text names the file: "27" gives 27.jpg, while "26" is not
// listed and gives default.jpg.
QString CatalogueRequests::getDefaultCateImagePath(const QString& fnum1) {
    const int number = fnum1.toInt();
    const bool known = std::find(std::begin(kPictureNumbers), std::end(kPictureNumbers), number) != std::end(kPictureNumbers);
    return QLatin1String(kCateImageFolder) + (known ? fnum1 + ".jpg" : QStringLiteral("default.jpg"));
}

// The raw text is searched and the pieces are escaped afterwards; escaping first would let "amp"
// match inside an entity. In "Rock & Roll", "roll" is found at 7 and shown red as "Roll", in the
// title's own case.
QString CatalogueRequests::highLightSearchStr(const QString& whole, const QString& search) {
    const int at = whole.indexOf(search, 0, Qt::CaseInsensitive);
    // Service texts are shown as rich text: only the font element may be markup.
    if (at < 0) return escapeHtml(whole);
    return escapeHtml(whole.left(at)) + "<font color=\"red\">" + escapeHtml(whole.mid(at, search.size())) +
           "</font>" + escapeHtml(whole.mid(at + search.size()));
}
