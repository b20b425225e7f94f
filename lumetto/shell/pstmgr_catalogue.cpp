// The manager's catalogue operations: categories, books, the songs of a book and the search.
#include "library/catalogue_requests.h"
#include "shell/pstmgr.h"

void PstMgr::createLibraryModels() {
    catalogue_ = std::make_unique<CatalogueRequests>(
        downloadFile_, webRequests_.get(),
        [this](const char* function, QGenericArgument argument) { invokeMain(function, argument); });
    albumViewModel_ = std::make_unique<AlbumModel>(appFolder_);
}

void PstMgr::loadCategoryList() { netConnected_ = catalogue_->loadCategoryList(categoryListModel_); }

void PstMgr::setCategoryViewModel(QString fgid, QString fthe) {
    catalogue_->setCategoryViewModel(categoryViewModel_, fgid, fthe);
}

QString PstMgr::getDefaultCateImagePath(QString f_num1) const {
    return CatalogueRequests::getDefaultCateImagePath(f_num1);
}

void PstMgr::setSmallSongListModel(QString fnum1) {
    catalogue_->setSmallSongListModel(smallSonglistModel_, fnum1, songLevel_);
}

void PstMgr::searchSong(QString p_searchText, bool p_bFirst) {
    catalogue_->searchSong(searchSonglistModel_, p_searchText, p_bFirst);
}

void PstMgr::searchSongForOneType(QString p_searchText, int p_searchType) {
    catalogue_->searchSongForOneType(searchSonglistModel_, p_searchText, p_searchType);
}

QString PstMgr::highLightSearchStr(QString p_wholeString, QString p_searchString) const {
    return CatalogueRequests::highLightSearchStr(p_wholeString, p_searchString);
}

QString PstMgr::getServiceRoot() const { return webRequests_->roots().serviceRoot; }
