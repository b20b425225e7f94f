// The manager's casting: the role switches that touch the seek bar, the host's state, and what a
// client does with its host's commands. The session itself lives in cast/.
#include <algorithm>

#include "cast/cast_clock.h"
#include "cast/cast_manager.h"
#include "cast/cast_session.h"
#include "shell/pstmgr.h"

namespace {

// The host's position moved on to now, held within a song of songLength ms: a peer's number is no
// position past the song's end.
int hostPositionWithin(int64_t deviceTime64, int seekPos, int songLength) {
    // With a song of 180000 ms, a computed position of 181200 gives 180000 and one of -50 gives 0.
    // The inner max keeps the upper bound from falling below 0, since std::clamp has no defined
    // result when its bounds are crossed.
    return std::clamp(CastManager::instance()->hostPositionNow(deviceTime64, seekPos), 0, std::max(0, songLength));
}

}  // namespace

void PstMgr::initCastListeners() {
    // Two sets of callbacks: the owner's are what the session asks of this manager in its own
    // role, the commands are what a host's messages set off here.
    CastSession::Owner owner;
    owner.setSpeakerMute = [this](bool mute) { setSpeakerMute(mute); };
    owner.hostState = [this] { return castHostState(); };
    // A pointer to the manager's own settings, not a copy, so the manager has to outlive the
    // session's use of it.
    owner.staffSetting = &staffSetting();
    owner.redrawStaff = [this] { redrawStaff(); };
    owner.setKeyShift = [this](int shift) { setKeyShift(shift, false, true); };
    CastSession::Commands commands;
    commands.openSong = [this](int songNo, const QByteArray& title, const QByteArray& composer) {
        onRemoteOpenSong(songNo, title, composer);
    };
    commands.syncSong = [this](std::unique_ptr<CastSyncRecord> record) { onRemoteSyncSong(std::move(record)); };
    commands.play = [this] { onRemotePlay(); };
    commands.pause = [this] { onRemotePause(); };
    commands.stop = [this] { onRemoteStop(); };
    commands.tempo = [this](int delta) { onRemoteTempo(delta); };
    commands.seek = [this](const CastSeekRecord& record) { onRemoteSeek(record); };
    commands.hostConnected = [this](int value) { onHostConnected(value); };
    commands.hostDisconnected = [this] { onHostDisconnected(); };
    castSession_.start(std::move(owner), std::move(commands));
    // A new client hears of a new song at once, not only at the next refresh.
    connect(this, &PstMgr::songChanged, &castSession_, &CastSession::onSongChanged);
}

void PstMgr::setCastHost() {
    castSession_.becomeHost();
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
}

// A client's position comes from its host, so the seek bar is turned off for the user; the two
// other roles turn it on again. Without a seek bar only the role changes.
void PstMgr::setCastClient() {
    castSession_.becomeClient();
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", false);
}

void PstMgr::setCastGeneral() {
    castSession_.becomeGeneral();
    if (timeSeekBar_ != nullptr) timeSeekBar_->setProperty("enabled", true);
}

CastHostState PstMgr::castHostState() const {
    CastHostState state;
    state.setting.lyricColor = static_cast<int32_t>(StaffSetting::toCastColor(staffSetting_.lyricColor()));
    state.setting.tickColor = static_cast<int32_t>(StaffSetting::toCastColor(staffSetting_.tickColor()));
    state.setting.melody1 = staffSetting_.melody1();
    state.setting.melody2 = staffSetting_.melody2();
    state.songOpen = songOpen_;
    state.position = currentTime_;
    // The clock is read right after the position, as the two belong together: a receiver can move
    // the position on only if it knows when it was true.
    state.positionClock = castClockNow();
    state.playing = playing_;
    state.bpmDelta = tempoChange_;
    state.songNo = getCurSongNo();
    state.title = getCurSongTitle().toStdString();
    state.composer = getCurComposerArtist().toStdString();
    return state;
}

// --- a client following its host

void PstMgr::onRemoteOpenSong(int songNo, const QByteArray& title, const QByteArray& composer) {
    // A command that arrives when castMode is no longer 2 opens nothing.
    if (castMode != 2) return;
    SongItem song;
    song.setFnum1(QString::number(songNo));
    song.setFtit1(QString::fromUtf8(title));
    song.setFtit2(QString::fromUtf8(composer));
    // The board's song details are refreshed only when the opening reports 1; otherwise they stay
    // as they were.
    if (openSongRecord(song) == 1) invokeMain("setStaffBoardSongInfo");
}

void PstMgr::onRemotePlay() {
    // The session is asked first, whether or not a song is open, so that it can hold the wish for
    // later. Only when it does not hold it does playback start now, and not a second time if it
    // already runs.
    if (!castSession_.holdPlaying(true) && songOpen_ && !playing_) startPlay();
}

void PstMgr::onRemotePause() {
    if (!castSession_.holdPlaying(false)) pausePlay();
}

void PstMgr::onRemoteStop() {
    if (songOpen_) stopAndRewind();
}

void PstMgr::onRemoteTempo(int delta) {
    // Unlike play, pause and seek, the tempo is both applied now and handed to the session,
    // whatever that does with it.
    setBpmDelta(delta);
    castSession_.holdTempo(delta);
}

void PstMgr::onRemoteSeek(const CastSeekRecord& record) {
    // A negative position is dropped before the session sees it, so it can't be held for later
    // either.
    if (record.seekPos < 0 || castSession_.holdSeek(record)) return;
    const int position = hostPositionWithin(record.deviceTime64, record.seekPos, totalTime_);
    seek(position, false);
    // When nothing plays, no playback moves the picture along, so the new position is drawn here.
    if (!playing_) redrawStaffImage(position);
}

void PstMgr::onHostConnected(int) {
    // Joining a host and losing it both stop an open song and take it back to its start.
    if (songOpen_) stopAndRewind();
}

void PstMgr::onHostDisconnected() {
    if (songOpen_) stopAndRewind();
}

void PstMgr::syncAfterSongLoaded(bool) {
    if (castMode != 2) return;
    // Taking the record removes it from the session, so one sync is applied to one loaded song.
    const std::unique_ptr<CastSyncRecord> record = castSession_.takePendingSync();
    if (!record) {
        // Without a waiting record the session is told which song is now loaded, with -1 for none.
        castSession_.reportLoadedSong(songOpen_ ? getCurSongNo() : -1);
        return;
    }
    // The position is worked out only now, so the time spent loading is counted in. The seek comes
    // before the start, so that playback begins at the host's place.
    seek(hostPositionWithin(record->deviceTime64, record->seekPos, totalTime_), false);
    if (record->isPlaying && !playing_) startPlay();
    setBpmDelta(record->tempoDelta);
}
