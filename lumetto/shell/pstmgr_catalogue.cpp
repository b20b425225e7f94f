// The manager's catalogue operations: categories, books, the songs of a book and the search.
#include "base/save_notices.h"
#include "shell/pstmgr.h"

// Creates the song library and forwards the pages' requests for categories, books, songs and
// searches to it. The library reports back through callbacks: one calls a page function, two turn
// failures into notices. createLibraryModels() has to run before the methods that use
// songLibrary_; the cover path and the search highlighting are static helpers and do not need it.
void PstMgr::createLibraryModels() {
    songLibrary_ = std::make_unique<SongLibrary>(
        appFolder_, downloadFile(), &webRequests(),
        [this](const char* function, QGenericArgument argument) { invokeMain(function, argument); },
        [this](SavedFile file, const QString& path, const QString& problem) {
            // The notice is worded when the save fails, in the language of that moment.
            showNotice(saveFailedText(file, path, problem, language_));
        },
        [this](const QString& source, const QString& problem) {
            showNotice(SongLibrary::albumPictureRefusedText(source, problem, language_));
        },
        language_);
}

void PstMgr::loadCategoryList() { songLibrary_->loadCategoryList(); }

void PstMgr::setCategoryViewModel(QString fgid, QString fthe) {
    songLibrary_->setCategoryViewModel(fgid, fthe);
    // The book covers are asked for again.
    forgetRefusedPictures();
}

QString PstMgr::getDefaultCateImagePath(QString f_num1) const {
    return CatalogueRequests::getDefaultCateImagePath(f_num1);
}

// The level comes from songLevel_, so a change of level shows only when this is called again.
void PstMgr::setSmallSongListModel(QString fnum1) { songLibrary_->setSmallSongListModel(fnum1, songLevel_); }

void PstMgr::searchSong(QString p_searchText, bool p_bFirst) { songLibrary_->searchSong(p_searchText, p_bFirst); }

void PstMgr::searchSongForOneType(QString p_searchText, int p_searchType) {
    songLibrary_->searchSongForOneType(p_searchText, p_searchType);
}

QString PstMgr::highLightSearchStr(QString p_wholeString, QString p_searchString) const {
    return CatalogueRequests::highLightSearchStr(p_wholeString, p_searchString);
}

QString PstMgr::getServiceRoot() const { return libraryService_->webRequests().roots().serviceRoot; }
