// Opening a song: by path or file URL, from the library's lists through a download, and
// closing it; the open song's record.
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "audio/audio_setting.h"
#include "audio/channel_table.h"
#include "cast/cast_manager.h"
#include "library/web_requests.h"
#include "notarix.h"
#include "shell/pstmgr.h"
#include "base/open_notices.h"
#include "shell/rt_setting.h"
#include "views/piano.h"
#include "views/shown_staves.h"
#include "views/staff_image.h"
#include "views/staff_view.h"

namespace {

// QML hands over file URLs; "file:///home/u/a.mid" must stay absolute and "%20" decoded.
QString localSongPath(const QString& text) {
    if (text.startsWith(QLatin1String("file:"))) return QUrl(text).toLocalFile();
    return text;
}

enum { kCategoryList = 0, kSearchList = 1, kRecentList = 2 };

// A title longer than this is no title a bar could show.
constexpr int kMaxTitleBytes = 1024;

// The loaded song's title as the engine reads it from the file, on one line.
QString engineSongTitle() {
    int length = -1;
    const char* title = NX_GetMidiTitle(&length);
    if (title == nullptr) return QString();
    const int bytes = static_cast<int>(strnlen(title, kMaxTitleBytes));
    const QString text = QString::fromUtf8(title, length >= 0 ? std::min(length, bytes) : bytes);
    return text.simplified();
}

}  // namespace

void PstMgr::onMidiFileOpen(QString path, bool practiceFile, int practiceMode, int level) {
    if (playing_) pausePlay(0);
    if (staffView_->width() == -1 && staffView_->height() == -1 && staffImage_ != nullptr)
        staffView_->setStaffSize(static_cast<int>(staffImage_->width()), static_cast<int>(staffImage_->height()));
    path = localSongPath(path);
    fileRtMode_ = practiceFile ? practiceMode : 0;
    const LoadEnd end = loadMidiFile(path, practiceFile, practiceMode, level);
    // A quit came while the song loaded: the program ends with no song open.
    if (end == LoadEnd::Quit) return;
    postHeldEvents();
    if (end == LoadEnd::Failed) {
        noticeSongNotOpened(path);
        return;
    }

    if (timeSeekBar_ != nullptr) {
        timeSeekBar_->setProperty("value", 0);
        timeSeekBar_->setProperty("enabled", true);
    }
    // The load gave the engine the part numbers and staff style and laid the page out.
    staffView_->takeLayout();
    // The stored volume as it is: a round trip through percent would creep down at each open.
    SQ_SetMasterVolume(AudioSetting::instance()->mMasterVolume & 0xFF);
    songOpen_ = true;
    staffView_->songLoaded = 1;
    staffView_->updateVisibleTrackCount();
    // The load applied the kept key shift.
    const int keyShift = std::clamp(keyShift_, -kMaxKeyShift, kMaxKeyShift);
    SQ_SetKeyShift(keyShift);
    showKeyShift(keyShift, loadedKey_, false, false);

    int recordCount = 0;
    const ScorePartInfo* measures = NX_GetScorePartInfos(&recordCount);
    const int measureCount = measures != nullptr ? std::clamp(NX_GetVisiblePartCount(), 0, recordCount) : 0;
    totalTime_ = 0;
    if (measureCount > 0) {
        const ScorePartInfo& last = measures[measureCount - 1];
        totalTime_ = NX_ConvertClockToTime(NX_ConvertTimeToClock(last.startTime) + last.lengthTicks);
        // The tempo map ends with the last note, often before the last bar line; the record
        // knows the bar's end time.
        if (totalTime_ < 0) totalTime_ = std::max(0, last.endTime);
    }
    staffView_->measureCount = measureCount;
    staffView_->songEndMs = totalTime_;
    if (loadDamage_.damaged && noticeDamage_)
        showNotice(songDamagedText(getCurSongLabel(), loadDamage_.tracksRead,
                                   std::max(loadDamage_.tracksRead, loadDamage_.tracksNamed), measureCount, language_));
    SQ_SetScorePartInfo(measures, measureCount);
    if (staffImage_ != nullptr) staffImage_->UpdateStaffImage(0, true);
    else staffView_->draw(0, true);
    resetChannelTable();
    currentTime_ = 0;
    if (Piano* piano = Piano::instance()) piano->setPlayTime(0);
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
    staffView_->leadInTimes(&leadInStart_, &leadInLastBeat_);
    setMetronomeRange(false);
    SQ_SetMetronomeInfo(&metronome_);
    emit songChanged();
}

PstMgr::LoadEnd PstMgr::loadMidiFile(const QString& path, bool practiceFile, int practiceMode, int level) {
    // No count-in or delay of the last song runs on into the load.
    stopTransportTimers();
    // Cleared first: applying the practice mode may reopen the song.
    songOpen_ = false;
    runResultShown_ = false;
    songLoadedForPractice_ = false;
    replayedRun_.reset();
    runPausedByPrint_ = false;
    recorderGoesOn_ = false;
    countInHeldByPrint_ = false;
    loadDamage_ = {};
    staffView_->songLoaded = 0;
    playing_ = false;
    // The file is read, parsed and built into a score off this thread, which goes on taking
    // closes and signals; the load owns what it uses, as a quit leaves it running on.
    const std::u16string file = path.toStdU16String();
    const int practice = practiceFile ? 1 : 0;
    // Until the load ends the engine is the load's; a quit during it leaves it held.
    staffView_->holdEngine(true);
    if (!engineWork_.run([file, practice] { SQ_OpenMidiFile(file.c_str(), practice, 0); })) return LoadEnd::Quit;
    int effectiveMode = practiceMode < 10 ? practiceMode_ : practiceMode;
    if (screenMode_ == 0) effectiveMode = 0;
    applyPracticeMode(effectiveMode, level == -1 ? RtSetting::instance()->level() : level, practiceFile);
    NX_StopRecording();
    const bool withRecordTracks = effectiveMode / 10 != 0;
    struct Built {
        int result = 0;
        QString title;
        bool noteTracks = false;
        int key = 0;
        LoadDamage damage;
    };
    const auto built = std::make_shared<Built>();
    // Normal playback shows the song's staves, or every note track when the user chose so.
    const bool noteTracks = effectiveMode == 0 && staffSetting_.mStavesChoice == 1;
    const int partNoType = staffSetting_.mPartNoType;
    const int staffStyle = staffSetting_.mStaffStyle + 1;
    const int partCount = staffSetting_.mPartCount;
    const int keyShift = std::clamp(keyShift_, -kMaxKeyShift, kMaxKeyShift);
    const QString readCopyFile = readCopyPath();
    QDir().mkpath(QFileInfo(readCopyFile).path());
    const std::u16string readCopy = readCopyFile.toStdU16String();
    // Each step there builds or lays out the whole song: the kept key shift lays the page out
    // as shown, and the first look at the song after it builds the copies left waiting.
    if (!engineWork_.run([=] {
            built->result = NX_SetMidiFile(file.c_str(), 3, withRecordTracks, -1);
            if (built->result != 1) return;
            // A damaged file opens with what was read; the player, which refuses it, plays a
            // whole copy of that.
            LoadDamage& damage = built->damage;
            damage.damaged = NX_GetLoadDamage(&damage.tracksRead, &damage.tracksNamed) == 1;
            if (damage.damaged && NX_WriteReadSong(readCopy.c_str())) SQ_OpenMidiFile(readCopy.c_str(), practice, 0);
            if (noteTracks) built->noteTracks = NX_SetStaffViewMode(StaffSetting::kNoteTracksMode, true);
            StaffView::applyPartNoType(partNoType);
            StaffView::applyStaffStyle(staffStyle, partCount);
            built->key = NX_SetTransposeTone(keyShift);
            built->title = engineSongTitle();
        }))
        return LoadEnd::Quit;
    staffView_->holdEngine(false);
    if (built->result != 1) return LoadEnd::Failed;
    loadDamage_ = built->damage;
    loadedKey_ = built->key;
    songLoadedForPractice_ = !practiceFile && effectiveMode / 10 != 0;
    if (built->noteTracks) staffSetting_.mViewMode = StaffSetting::kNoteTracksMode;
    if (!practiceFile) {
        songPath_ = path;
        songFileTitle_ = built->title;
        if (path == songDownloadPath()) giveEngineListCredits();
    } else {
        if (const RtInfo* kept = rtInfoModel_.infoOfTrack(path)) replayedRun_ = *kept;
        givePracticeTrackCredits();
    }
    int count = 0;
    const ScorePartInfo* infos = NX_GetScorePartInfos(&count);
    staffView_->setMeasureInfos(infos, count);
    staffView_->measureCount = infos != nullptr ? std::max(0, count) : 0;
    staffView_->updateStartInfo();
    if (Piano* piano = Piano::instance()) piano->loadMelodyNotes();
    staffView_->updatePageMetrics();
    return LoadEnd::Loaded;
}

// The downloaded file is kept under a name of its own: the score and its print are titled and
// credited as the library names the song.
void PstMgr::giveEngineListCredits() {
    const QString title = songRecord_.getFtit1().simplified();
    const QString composer = songRecord_.getFtit2().simplified();
    if (!title.isEmpty()) NX_SetMidiTitle(title.toUtf8().constData());
    if (!composer.isEmpty()) NX_SetComposerName(composer.toUtf8().constData());
}

void PstMgr::givePracticeTrackCredits() {
    if (!replayedRun_) return;
    const QString title = replayedRun_->title.simplified();
    const QString composer = replayedRun_->composer.simplified();
    if (!title.isEmpty()) NX_SetMidiTitle(title.toUtf8().constData());
    if (!composer.isEmpty()) NX_SetComposerName(composer.toUtf8().constData());
}

void PstMgr::noticeSongNotOpened(const QString& path) {
    const QString reason = loadReasonText(NX_GetLoadError(), QString::fromUtf8(NX_GetLoadErrorText()), language_);
    SQ_CloseMidiFile(0);
    staffView_->measureCount = 0;
    restSeekBar();
    if (staffImage_ != nullptr) staffImage_->UpdateStaffImage(0, true);
    showNotice(songNotOpenedText(path, reason, language_));
    emit songChanged();
}

QString PstMgr::readCopyPath() const { return QFileInfo(songDownloadPath()).dir().filePath(QStringLiteral("read_copy.mid")); }

// Nothing left to seek in: the bar empties and the transport buttons that follow it rest.
void PstMgr::restSeekBar() {
    if (timeSeekBar_ == nullptr) return;
    timeSeekBar_->setProperty("value", 0);
    timeSeekBar_->setProperty("enabled", false);
}

void PstMgr::closeMidi() {
    if (!songOpen_) return;
    stopTransportTimers();
    // A run cut short by closing has no song left to replay or score against: it is dropped.
    if (playing_) pausePlay(kPauseToClose);
    NX_StopRecording();
    songOpen_ = false;
    staffView_->songLoaded = 0;
    playing_ = false;
    SQ_CloseMidiFile(0);
    restSeekBar();
    currentTime_ = 0;
    // Practice and its result screen end with the song; the practice panel reads the mode back.
    if (screenMode_ != 0) {
        screenMode_ = 0;
        setRtMode(0, false, false);
    }
    emit songChanged();
}

bool PstMgr::isListSongOpen() const { return songOpen_ && songPath_ == songDownloadPath(); }

QString PstMgr::getCurSongLabel() const {
    if (!songOpen_) return QString();
    // A run replayed from the history is of its own song, whatever song was open before.
    if (replayedRun_ && !replayedRun_->title.trimmed().isEmpty()) return replayedRun_->title;
    // The record stays when a file is opened by path; it names only the downloaded list song.
    const QString listTitle = isListSongOpen() ? songRecord_.getFtit1() : QString();
    if (!listTitle.isEmpty()) return listTitle;
    if (!songFileTitle_.isEmpty()) return songFileTitle_;
    return QFileInfo(songPath_).completeBaseName();
}

QString PstMgr::getCurSongComposer() const {
    if (!songOpen_) return QString();
    if (replayedRun_) return replayedRun_->composer;
    return isListSongOpen() ? songRecord_.getFtit2() : QString();
}

int PstMgr::getCurListSongNo() const { return isListSongOpen() && !replayedRun_ ? songRecord_.getFnum1().toInt() : 0; }

// --- from the library's lists

int PstMgr::onSongListClicked(int row, QString songNo) { return openFromList(kCategoryList, row, std::move(songNo)); }

int PstMgr::onSearchListClicked(int row, QString songNo) { return openFromList(kSearchList, row, std::move(songNo)); }

int PstMgr::onPlaylistClicked(int row) { return openFromList(kRecentList, row, QString()); }

int PstMgr::openFromList(int list, int row, QString songNo) {
    showLoadingPopup();
    if (list == kRecentList) {
        const SongItem* song = listSongAt(list, row);
        if (song == nullptr) {
            hideLoadingPopup(1);
            return 0;
        }
        songNo = song->getFnum1();
    }
    if (downloadSongMidi(songNo) != 1) {
        hideLoadingPopup(1);
        return 0;
    }
    // Looked up after the download, whose wait runs the event loop; copied, as adding it to
    // the recent list may move the row.
    const SongItem* song = listSongAt(list, row);
    if (song == nullptr) {
        hideLoadingPopup(1);
        return 0;
    }
    openListSong(SongItem(*song));
    hideLoadingPopup(0);
    return 1;
}

int PstMgr::openSongRecord(const SongItem& song) {
    showLoadingPopup();
    if (downloadSongMidi(song.getFnum1()) != 1) {
        hideLoadingPopup(1);
        return 0;
    }
    openListSong(song);
    hideLoadingPopup(0);
    return 1;
}

void PstMgr::openListSong(const SongItem& song) {
    // The run a playing song ends still belongs to the old record.
    if (playing_) pausePlay(0);
    if (castMode == 1)
        CastManager::instance()->sendOpenMidi(song.getFnum1().toInt(), song.getFtit1().toUtf8().toStdString(),
                                              song.getFtit2().toUtf8().toStdString());
    songRecord_ = song;
    if (castMode != 2) addToRecentList(song);
    clearSectionRepeat();
    if (!staffMenuPinned_) pinStaffMenu();
    onMidiFileOpen(songDownloadPath(), false, 0, -1);
    setBpmDelta(0);
    // Drawn again when the last song was shifted: the page opened in that shift.
    setKeyShift(0, false, true, false, false);
}

int PstMgr::downloadSongMidi(const QString& songNo) {
    // A failed download keeps the last song on disk for later reopens.
    if (songDownloadHook_)
        return replaceWhenComplete(songDownloadPath(),
                                   [&](const QString& part) { return songDownloadHook_(songNo, part); });
    return webRequests().downloadSongMidi(songNo, songDownloadPath());
}

void PstMgr::showLoadingPopup() { webRequests().showLoadingPopup(); }

void PstMgr::hideLoadingPopup(int reason) { webRequests().hideLoadingPopup(reason); }

const SongItem* PstMgr::listSongAt(int list, int row) const {
    switch (list) {
        case 0: return songLibrary_->smallSonglistModel().getSongAt(row);
        case 1: return songLibrary_->searchSonglistModel().getSongAt(row);
        case 2: return songLibrary_->playlistModel().getSongAt(row);
        default: return nullptr;
    }
}

void PstMgr::addToRecentList(const SongItem& song) { songLibrary_->addRecentSong(song); }

QVariantMap PstMgr::driveState() const {
    const QStringList timers = runningTransportTimers();
    QVariantMap state = {{"currentTime", currentTime_},   {"totalTime", totalTime_},     {"playing", playing_},
            {"songOpen", songOpen_},         {"songPath", songPath_},       {"keyShift", keyShift_},
            {"tempoChange", tempoChange_},   {"screenMode", screenMode_},   {"practiceMode", practiceMode_},
            {"replayMode", fileRtMode_},     {"timers", timers},
            {"practiceTrackPath", practiceTrackPath_}};
    addRecordingDriveState(&state);
    // The keyboard's lit melody keys, right-hand part first.
    QVariantList melodyKeys;
    if (const Piano* piano = Piano::instance()) {
        for (int hand = 0; hand < 2; ++hand) {
            QVariantList keys;
            for (int key : piano->highlightedKeys(hand)) keys.append(key);
            melodyKeys.append(QVariant(keys));
        }
    }
    state.insert("melodyKeys", melodyKeys);
    state.insert("staves", shownStaves());
    state.insert("barsPerLine", firstLineMeasureCount());
    state.insert("stavesSpace", NX_GetStavesSpace());
    state.insert("settingsPending", settingsWritePending());
    return state;
}
