// The one object the QML user interface talks to ("pstMgr"). Its methods are written in the
// shell files named for their feature (pstmgr_staff.cpp, ...) and forward to the feature folders.
#ifndef LUMETTO_SHELL_PSTMGR_H
#define LUMETTO_SHELL_PSTMGR_H

#include <QColor>
#include <QGenericArgument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/instr_list_model.h"
#include "audio/instrument_models.h"
#include "audio/sound_download.h"
#include "cast/cast_manager.h"
#include "cast/cast_models.h"
#include "cast/cast_msg_event.h"
#include "cast/cast_session.h"
#include "sonteq.h"
#include "views/midi_inputs.h"
#include "shell/engine_work_thread.h"

#include "audio/asio_driver_install.h"
#include "audio/effects_control.h"
#include "audio/silent_output.h"
#include "audio/sound_download_control.h"
#include "audio/sound_engine_control.h"
#include "audio/sound_mixer.h"
#include "library/song_item.h"
#include "library/play_list_model.h"
#include "library/song_list_model.h"
#include "library/album_model.h"
#include "library/catalogue_requests.h"
#include "library/category_model.h"
#include "library/category_view_model.h"
#include "library/account_front.h"
#include "library/library_service.h"
#include "library/song_library.h"
#include "shell/record_player.h"
#include "shell/settings_file.h"
#include "shell/settings_keeper.h"
#include "shell/rt_info.h"
#include "shell/rt_info_model.h"
#include "views/staff_image.h"
#include "views/staff_setting.h"

class AppInfo;
class DownloadFile;
class IntroList;
class QQmlContext;
struct ServiceRoots;
class UserAccount;
class StaffView;
class WebRequests;

class QuitRequest;
class RefusedPictures;

class PstMgr : public QObject {
    Q_OBJECT
public:
    // The engines' waits (their start, a song's load) end as soon as `quit` is asked, also when
    // it was asked before them.
    explicit PstMgr(const QuitRequest* quit = nullptr, QObject* parent = nullptr);
    ~PstMgr() override;

    StaffSetting& staffSetting() { return staffSetting_; }
    // The pictures refused in this run, forgotten whenever a list of pictures is loaded anew.
    void setRefusedPictures(std::shared_ptr<RefusedPictures> refused) { refusedPictures_ = std::move(refused); }
    StaffView* staffView() const { return staffView_; }
    StaffImage* staffImage() const { return staffImage_.data(); }

    // The song the score shows, as the song-opening steps leave it.
    void setOpenSong(const QString& path, const QString& title);
    void setCurrentTime(int timeMs) { currentTime_ = timeMs; }
    int currentTime() const { return currentTime_; }

    Q_INVOKABLE void setStaffCanvas(QObject* p_staffCanvas);
    Q_INVOKABLE void setTimeSeekBar(QObject* p_timeSeekBar);
    Q_INVOKABLE bool isMidiOpened() const { return songOpen_; }

    // Staff settings for QML.
    Q_INVOKABLE int getStaffNoteSize() const { return staffSetting_.mNoteSize; }
    Q_INVOKABLE int getStaffLyricSize() const { return staffSetting_.mLyricSize; }
    Q_INVOKABLE int getStaffCodeSize() const { return staffSetting_.mCodeSize; }
    Q_INVOKABLE int getStaffFingerSize() const { return staffSetting_.mFingerSize; }
    Q_INVOKABLE int getStaffDynMarkSize() const { return staffSetting_.mDynMarkSize; }
    Q_INVOKABLE int getPartNoType() const { return staffSetting_.mPartNoType; }
    Q_INVOKABLE int getPartType() const { return staffSetting_.mStaffStyle; }
    Q_INVOKABLE int getPartCount() const { return staffSetting_.mPartCount; }
    Q_INVOKABLE int getStaffViewMode() const { return staffSetting_.mViewMode; }
    Q_INVOKABLE QColor getLyricColor() const;
    Q_INVOKABLE QColor getCodeColor() const;
    Q_INVOKABLE QColor getFingerColor() const { return staffSetting_.mFingerColor; }
    Q_INVOKABLE QColor getDynMarkColor() const { return staffSetting_.mDynMarkColor; }
    Q_INVOKABLE QColor getKeySignColor() const { return staffSetting_.mKeySignColor; }
    Q_INVOKABLE QColor getCorrectColor() const { return staffSetting_.mCorrectColor; }
    Q_INVOKABLE QColor getRhythmColor() const { return staffSetting_.mRhythmColor; }
    Q_INVOKABLE QColor getPitchColor() const { return staffSetting_.mPitchColor; }
    Q_INVOKABLE bool isKeySigned() const { return staffSetting_.mKeySigned; }
    Q_INVOKABLE void setLyricColor(QString p_color);
    Q_INVOKABLE void setCodeColor(QString p_color);
    Q_INVOKABLE void setFingerColor(QString p_color);
    Q_INVOKABLE void setDynMarkColor(QString p_color);
    Q_INVOKABLE void setKeySignColor(QString p_color);
    Q_INVOKABLE void setKeySign(bool p_flag);
    Q_INVOKABLE void setCorrectColor(QString p_color);
    Q_INVOKABLE void setRhythmColor(QString p_color);
    Q_INVOKABLE void setPitchColor(QString p_color);

    // Forwarded to the score item.
    Q_INVOKABLE void setPinchFlag(bool p_flag);
    Q_INVOKABLE bool onMouseClicked(float x, float y);
    Q_INVOKABLE void onMouseDraged(float x, float y);
    Q_INVOKABLE void onMouseReleased(float x, float y);
    Q_INVOKABLE void musicNoteSizeChanged(int p_val);
    Q_INVOKABLE void musicNoteSizeIncreased(double p_scale);
    Q_INVOKABLE void fingerSizeChanged(int p_val);
    Q_INVOKABLE void dynMarkSizeChanged(int p_val);
    Q_INVOKABLE void lyricSizeChanged(int p_val);
    Q_INVOKABLE void codeSizeChanged(int p_val);
    Q_INVOKABLE void partNoTypeChanged(int p_val);
    Q_INVOKABLE void partTypeChanged(int p_type);
    Q_INVOKABLE void partCountChanged(int p_count);
    Q_INVOKABLE void staffViewModeChanged(int p_mode);
    Q_INVOKABLE void setWholeSize(float p_width, float p_height);

    // keyboard, MIDI input and printing
    MidiInModel* midiInModel() { return &midiInputs_.model(); }
    // The callback of every MIDI input port: the message's bytes to the keyboard input.
    static void onMidiInData(const uint32_t* message, void* user);
    void closeMidiInputs();
    const MidiInMme* midiInPort(const QString& name) const;
    Q_INVOKABLE int getMidiInDeviceCount() const { return midiInputs_.model().rowCount(); }
    Q_INVOKABLE bool hasConnectedMidiDev() const { return midiInputs_.model().hasCheckedItem(); }
    Q_INVOKABLE void refreshMidiInList();
    Q_INVOKABLE void changeMidiInState(int idx, bool p_state);
    Q_INVOKABLE void initMidiDriver();
    Q_INVOKABLE bool isKeyboardVisible() const;
    Q_INVOKABLE void setKeyboardVisible(bool p_visible);
    Q_INVOKABLE bool noteNameVisible() const;
    Q_INVOKABLE void setNoteNameVisible(bool p_bVisible);
    Q_INVOKABLE void setPianoX(int x);
    Q_INVOKABLE int getPianoPosForC4() const;
    Q_INVOKABLE bool highLightMelody() const;
    Q_INVOKABLE void setHighLightMelody(bool p_flag);
    Q_INVOKABLE QColor getRightHandColor() const;
    Q_INVOKABLE QColor getLeftHandColor() const;
    Q_INVOKABLE void setRightHandColor(QString p_color);
    Q_INVOKABLE void setLeftHandColor(QString p_color);
    Q_INVOKABLE bool printStaff();
    Q_INVOKABLE QString getPrintFilePath() const;
    // The print page's Open button: the last PDF through the desktop's opener.
    Q_INVOKABLE bool openPrintFile();
    Q_INVOKABLE void showLyricInPrint(int p_flag);
    Q_INVOKABLE void doDodoriInPrint(int p_flag);
    // The print page's choices: lyrics 0 shown, 1 hidden; repeat bars 0 used, 1 not used.
    Q_INVOKABLE int getPrintLyricsChoice() const;
    Q_INVOKABLE int getPrintRepeatBarsChoice() const;

    // MIDI log
    // Switches the logging of sent MIDI messages to "log/out.txt" on or off (off at start).
    Q_INVOKABLE void setLogFlag(bool p_flag);

private:
    void installFonts();
    void redrawStaff();
    void applyPracticeColors();

    QString appFolder_;
    StaffSetting staffSetting_;
    std::shared_ptr<RefusedPictures> refusedPictures_;
    void forgetRefusedPictures();
    StaffView* staffView_ = nullptr;
    // The QML engine may destroy the item first.
    QPointer<StaffImage> staffImage_;
    bool songOpen_ = false;
    QString songPath_;
    // The title the song at songPath_ carries (title or first track name); empty when none.
    QString songFileTitle_;
    // The kept run replayed from the practice history: its entry names the song shown.
    std::optional<RtInfo> replayedRun_;
    int currentTime_ = 0;

    // sound engine, audio device, mixer, instruments and sound library
public:
    // Steps of the shell that the sound code calls; empty ones are skipped.
    struct PlaybackHooks {
        std::function<void()> stopAndRewind;
        std::function<void(const QString& path, bool rtFile, int rtMode, int level)> midiFileOpen;
    };
    void setPlaybackHooks(PlaybackHooks hooks) { hooks_ = std::move(hooks); }
    // The main QML object: notices and the must-close counter land in its properties; it is
    // asked to refresh its keyboard-connection picture. Notices raised before it came show now.
    Q_INVOKABLE void setMainObject(QObject* p_object);
    // Sets the context properties of the mixer and instrument lists.
    void exposeAudioModels(QQmlContext* context);
    InstrListModel& instrListModel() { return mixer_.instrListModel(); }
    InstrSubFamilyModel& instrSubFamilyModel() { return mixer_.instrSubFamilyModel(); }
    InstrNameModel& instrNameModel() { return mixer_.instrNameModel(); }

    // The folder of "obfont.dat", "obmap.db" and the high-quality library.
    QString getSoundRootDir() const { return soundEngine_->soundRootDir(); }
    int startSoundEngine(bool high);
    bool reinitSoundEngine(bool high);
    int restartSoundEngine(bool high);
    void closeSoundEngine();
    int setAudioDeviceRaw(int type, bool afterRestart);
    int setAudioDeviceType(int type);
    // Shows the text in the main page's notice; before the page exists it waits for it.
    void showNotice(const QString& text);
    void notifyMustClose();
    static void onEngineMessage(int32_t code, int32_t wParam, int32_t lParam);
    void onChannelProgramChanged(int wParam, int lParam);
    void onChannelReverbChanged(int wParam, int lParam);
    void onChannelVolumeChanged(int wParam, int lParam);
    void onSoundDownloadProgress(const QString& text, qint64 value, qint64 max);
    void onSoundDownloadCompleted();
    void onSoundDownloadStalled();
    void onSoundDownloadFailed(const QList<SoundDownload::FailedFile>& failed);
    void setSpeakerMute(bool p_mute) { mixer_.setSpeakerMute(p_mute); }
    void setAudioVolume(int) {}
    void setMelodyVolume(int) {}
    Q_INVOKABLE QString getMacAddress() const;

    Q_INVOKABLE int setAudioDeviceFromIdx(int p_index);
    Q_INVOKABLE int getAudioType() const;
    Q_INVOKABLE void setupBrannick();

    Q_INVOKABLE void setChannelVolume(int idx, int volume, bool p_fromAudioSetting = false);
    Q_INVOKABLE void setChannelReverb(int idx, int reverb);
    Q_INVOKABLE int getChannelVolume(int idx) const;
    Q_INVOKABLE void setAllMute(bool p_flag);
    Q_INVOKABLE void setMute(int idx, bool p_flag);
    Q_INVOKABLE bool getMuteState(int idx) const;
    Q_INVOKABLE void changeChannelProgram(int channelNo, int instrIdx);
    Q_INVOKABLE void setPianoProgram(int instrIdx);
    Q_INVOKABLE QString getPianoProgram() const;
    Q_INVOKABLE void setPianoVolume(int vol);
    Q_INVOKABLE int getPianoVolume() const;
    Q_INVOKABLE void setMasterVolume(int p_masterVol);
    Q_INVOKABLE int getMasterVolume() const;
    Q_INVOKABLE void setBothHandVolume(int volume1, int volume2);
    Q_INVOKABLE void updateInstrumentListModel() { mixer_.instrListModel().refresh(); }
    Q_INVOKABLE void updateSubInstrListModel(int idx) { mixer_.updateSubInstrList(idx); }
    Q_INVOKABLE int getSelInstrFamilyIdx() const { return mixer_.selectedFamily(); }
    Q_INVOKABLE void updateInstrNameListModel(int subFamily) { mixer_.updateInstrNameList(subFamily); }

    Q_INVOKABLE bool isSoundDownloading() const;
    Q_INVOKABLE bool isHighSoundInstall() const;
    Q_INVOKABLE bool isHalvorn() const;
    Q_INVOKABLE int onHighSoundSelected();
    Q_INVOKABLE int onGeneralSoundSelected();
    Q_INVOKABLE void stopDownLoad();
    Q_INVOKABLE void setSoundDownloadProgBar(QObject* p_progressbar, QObject* p_logText, QObject* p_highSound,
                                             QObject* p_generalSound);

protected:
    void customEvent(QEvent* event) override;

private:
    // A song's load and the sound engine's start off the GUI thread; the engines' messages and
    // cast commands that come meanwhile are held and posted again once it has ended.
    EngineWorkThread engineWork_;
    std::vector<std::unique_ptr<QEvent>> heldEvents_;
    // The key of the song the last load built, in the kept key shift.
    int loadedKey_ = 0;
    static constexpr int kMaxKeyShift = 12;
    void postHeldEvents();
    // The sound parts, on the data folder; the files the engine needs are installed.
    void createSoundParts();
    void setEngineReceiver(bool on);

    PlaybackHooks hooks_;
    QPointer<QObject> mainObject_;
    SoundMixer mixer_;
    std::unique_ptr<SoundEngineControl> soundEngine_;
    std::unique_ptr<SoundDownloadControl> soundDownload_;
    std::unique_ptr<AsioDriverInstall> asioDriverInstall_;
    int language_ = 31;
    int noticeCount_ = 0;
    QStringList pendingNotices_;
    int mustCloseCount_ = 0;
    // The metronome record once the transport has read it, and the count-in it uses.
    MetronomeInfo metronome_{};
    bool metronomeHeld_ = false;
    int countInVolume_ = 64;
    QTimer countInTimer_;
    // keyboard, MIDI input and printing
    MidiInputs midiInputs_;
    // The practice screen loads the song with record staves, and the result of a run on it its
    // practice track, which holds only the practised hands: for the print the song is loaded as
    // the score loads it, then what the screen showed is loaded again.
    void printSongUnderPractice();
    // audio effects: equaliser and reverb rows, preset lists and effect programs
public:
    // Effect programs and last-effect settings into the engine, after each engine start.
    void initFxPrograms();
    // Preset lists, once after the first engine start; master EQ and reverb on their first entry.
    void initFxPresetModels();
    // "eaEqualizerModel", "eaReverbModel", "eqPresetModel" and "rePresetModel".
    void exposeFxModels(QQmlContext* context);
    // Where the master-volume rows send their value (percent).
    void setFxMasterVolume(std::function<void(int)> setPercent) { effects_.setMasterVolume(std::move(setPercent)); }
    AE_EqualizerModel& equalizerModel() { return effects_.equalizerModel(); }
    AE_ReverbModel& reverbModel() { return effects_.reverbModel(); }
    PresetNameModel& eqPresetModel() { return effects_.eqPresetModel(); }
    PresetNameModel& rePresetModel() { return effects_.rePresetModel(); }

    Q_INVOKABLE void eqSliderValueChanged(int idx, float value, float minVal, float maxVal);
    Q_INVOKABLE void reSliderValueChanged(int idx, float value, float minVal, float maxVal);
    Q_INVOKABLE void eqSetByPass(int p_fxType, bool p_flag);
    Q_INVOKABLE bool eqGetByPass(int p_fxType);
    Q_INVOKABLE void eq_Reset(int p_idx);
    Q_INVOKABLE void di_Reset(int p_idx);

private:
    EffectsControl effects_;

    // settings files: "settings/generalsetting.json" and "users/user.json"
public:
    // The settings file into the intro index, the language and the keyboard, audio and staff
    // settings; a missing or broken file leaves them all as they are. A broken one is moved
    // aside to "generalsetting.json.bak" with a notice.
    void loadSettings();
    // Writes the settings file with the intro index advanced by one; a failure is kept for the
    // report at exit.
    bool saveSettings();
    // The signed-in user's record from the user file; a broken one is moved aside as above.
    void loadUserFile();
    // Writes the user file, then ends the session (once, at teardown); a failure is kept for the
    // report at exit.
    bool saveUserFile();
    // Shows the failed saves in one message box and forgets them; nothing when all went well.
    // With no one to answer a box (a quit by signal) they go to standard error.
    void reportSaveProblems();
    // A quit by signal: its teardown asks no one anything.
    void setUnattendedQuit(bool unattended) { unattendedQuit_ = unattended; }
    // A quit came while the sound engine started in the construction, which went no further:
    // only what comes before the engine's start is made, and nothing of the user's is loaded.
    bool startCutShort() const { return startCutShort_; }
    // What the teardown keeps, without the engines: the files a quit writes, and the report
    // of those that failed.
    void keepFilesAtQuit();
    // All a quit keeps before the process ends without its teardown: a recording's take made
    // whole (unless a load left running holds the engines), the MIDI log, then the files.
    void keepWorkAtQuit();
    // Looks at each turn of the event loop for changed settings, as they change in many places
    // (pages, keyboard, sound start): the user file is written at once, the settings file once
    // its burst of changes pauses (SettingsKeeper), so that a run killed before its exit keeps
    // every change but the last moment's. The first failed write after a good one is told in a
    // notice.
    void keepSettings();
    // Settings changed but not yet written; the number of writes the keeping made.
    bool settingsWritePending() const;
    int settingsWrites() const;
    // The interface language as an index: 0 English, 1 Korean, 2 Chinese, 3 French.
    Q_INVOKABLE int getLanguage() const;
    // The interface language as a QLocale::Language number.
    Q_INVOKABLE int getLocaleLanguage() const { return language_; }
    Q_INVOKABLE void setLanguage(int p_index);
    int introIndex() const { return introIndex_; }

private:
    // Moves the unreadable file aside and says so.
    void noticeDamagedFile(const QString& path);
    // Says which song lists' files could not be read (the lists moved them aside).
    void noticeDamagedLists();

    // From the end of the constructor on, the settings are kept at each turn of the event loop.
    void startKeepingSettings();

    int introIndex_ = 0;
    QStringList saveProblems_;
    bool unattendedQuit_ = false;
    bool startCutShort_ = false;
    bool filesKept_ = false;
    // What the settings file carries of the manager's own fields.
    SettingsFile::Values settingsValues() const;
    // A failed write is told when the one before went well.
    void tellKeptWrite(const QString& failure);
    std::unique_ptr<SettingsKeeper> settingsKeeper_;
    QJsonObject keptUser_;
    bool keepFailed_ = false;
    QMetaObject::Connection keeping_;
    // start-up, teardown and the main window
public:
    // The main window's context properties, in the order they are set.
    std::vector<std::pair<const char*, QObject*>> contextObjects();
    QObject* mainObject() const { return mainObject_; }
    // Calls a function of the main QML object through the event loop and prints it as a
    // drive event; false when no main object is set or it has no such function.
    bool invokeMain(const char* function, QGenericArgument a0 = QGenericArgument(nullptr),
                    QGenericArgument a1 = QGenericArgument(nullptr));
    // A window close refused while the sound library downloads.
    void requestClose() { notifyMustClose(); }

signals:
    void finishIgnPrev();
    // A song was opened or closed.
    void songChanged();
    // The tempo change, the key shift or the key's name changed.
    void tempoKeyChanged();

public slots:
    void onImageCaminhoChanged() {}

private:
    QTimer* startDelayTimer_ = nullptr;
    QTimer* endDelayTimer_ = nullptr;
    QString rtFolder_;
    QString recordFolder_;
    int totalTime_ = 0;
    bool playing_ = false;
    bool seekByPlayer_ = false;
    int songLevel_ = -1;
    bool songRepeat_ = false;
    int tempoChange_ = 0;
    int keyShift_ = 0;
    // The shift the score and the sound are in, stored or temporary.
    int shownKeyShift_ = 0;
    bool staffMenuPinned_ = false;
    int metronomeSound_ = 2;
    int metronomeNote_ = 33;
    bool metronomeToEnd_ = false;
    bool loopMetronomeToEnd_ = false;
    bool playImageShown_ = true;
    bool introReady_ = false;
    int screenMode_ = 0;
    int practiceMode_ = 21;
    int fileRtMode_ = 0;
    // The engine holds the practice track of the last run on the open song (practiceTrackPath_).
    bool runResultShown_ = false;
    // The engine holds the open song with the record staves of a practice run.
    bool songLoadedForPractice_ = false;
    // A print paused the practice run on the open song: its notes wait in the engine for the
    // run to go on.
    bool runPausedByPrint_ = false;
    // Played on, that run keeps its recorder: the next start report restarts nothing.
    bool recorderGoesOn_ = false;
    // A print held the count-in at its beat: the next start counts on from there.
    bool countInHeldByPrint_ = false;
    // The last load read a damaged file: the tracks it kept, of those its header names.
    struct LoadDamage {
        bool damaged = false;
        int tracksRead = 0;
        int tracksNamed = 0;
    };
    LoadDamage loadDamage_;
    // Loads the user asked for tell of a damaged file; a print's reloads do not.
    bool noticeDamage_ = true;

    // practice run result: the last run's result (or the replayed history entry's) and its
    // recorded track, which becomes the history file once the result is kept
public:
    const RtInfo& currentRtInfo() const { return curRtInfo_; }
    QString practiceTrackPath() const { return practiceTrackPath_; }
    void setPracticeResult(const RtInfo& info, const QString& trackPath, bool unscored = false) {
        curRtInfo_ = info;
        practiceTrackPath_ = trackPath;
        resultUnscored_ = unscored;
    }

private:
    RtInfo curRtInfo_;
    bool resultUnscored_ = false;
    QString practiceTrackPath_;

    // song opening and engine events
public:
    // Loads a song file (a path or a "file:" URL) into the player and the score.
    Q_INVOKABLE void onMidiFileOpen(QString path, bool practiceFile = false, int practiceMode = 0, int level = -1);
    Q_INVOKABLE void closeMidi();
    // List openers: 1 when the song was downloaded and opened, 0 otherwise.
    Q_INVOKABLE int onSongListClicked(int row, QString songNo);
    Q_INVOKABLE int onSearchListClicked(int row, QString songNo);
    Q_INVOKABLE int onPlaylistClicked(int row);
    // Opens a downloaded list song under its record.
    void openListSong(const SongItem& song);
    // Downloads the song and opens it; 1 when opened, 0 when the download failed.
    int openSongRecord(const SongItem& song);
    // "midi/temp.mid" replaced by the song's file only when the download completes; 1 or 0.
    int downloadSongMidi(const QString& songNo);
    // Replaces the web download: writes the song into target, true on success.
    void setSongDownloadHook(std::function<bool(const QString& songNo, const QString& target)> hook) {
        songDownloadHook_ = std::move(hook);
    }
    QString songDownloadPath() const { return appFolder_ + "/midi/temp.mid"; }
    void showLoadingPopup();
    // reason 0 opened, 1 the download failed
    void hideLoadingPopup(int reason);

    Q_INVOKABLE void setCurSongLevel(int level) { songLevel_ = std::clamp(level, -1, 3); }
    int curSongLevel() const { return songLevel_; }
    Q_INVOKABLE QString getCurSongTitle() const { return songRecord_.getFtit1(); }
    Q_INVOKABLE int getCurSongNo() const { return songRecord_.getFnum1().toInt(); }
    Q_INVOKABLE QString getCurComposerArtist() const { return songRecord_.getFtit2(); }
    // What the bar shows for the open song: a replayed run's title from its history entry, else
    // a list song's title, else the title the song file carries, else the file's name; empty
    // without a song.
    Q_INVOKABLE QString getCurSongLabel() const;
    // The composer or artist shown with it: the replayed run's or the list song's; else empty.
    Q_INVOKABLE QString getCurSongComposer() const;
    // The list song's number while it is the song shown; else 0.
    Q_INVOKABLE int getCurListSongNo() const;
    // Whether the open song is the list song the record describes.
    bool isListSongOpen() const;
    int totalTime() const { return totalTime_; }
    QString songPath() const { return songPath_; }
    bool isPlayingNow() const { return playing_; }
    // The drive script's "state": position, song, transport and running timers.
    QVariantMap driveState() const;

    // The library's lists: 0 category songs, 1 search results, 2 recently played; none for a
    // row the list does not hold.
    const SongItem* listSongAt(int list, int row) const;
    void addToRecentList(const SongItem& song);

private:
    int openFromList(int list, int row, QString songNo);
    // False when the engine cannot load the file; the song is then closed.
    // The score's new key shift, its key as the engine gave it, to the pages.
    QString showKeyShift(int shift, int key, bool updateStaff, bool temporary);
    enum class LoadEnd { Loaded, Failed, Quit };
    // Failed when the engine cannot load the file; Quit when a quit came while the load ran.
    LoadEnd loadMidiFile(const QString& path, bool practiceFile, int practiceMode, int level);
    // Leaves no song open and tells why, after a failed load.
    void noticeSongNotOpened(const QString& path);
    // Where the player's whole copy of a damaged song is written.
    QString readCopyPath() const;
    // The library record's title and composer to the engine, for the downloaded list song.
    void giveEngineListCredits();
    // A kept practice track carries only its song file's own texts: the engine gets the title
    // and composer of its history entry, which name the song as its print before the run did.
    void givePracticeTrackCredits();
    // Empties the seek bar and rests the transport buttons that follow it.
    void restSeekBar();
    void dispatchEngineMessage(int code, int wParam, int lParam);
    void dispatchCastCommand(Cast_MsgEvent* command);

    SongItem songRecord_;
    std::function<bool(const QString&, const QString&)> songDownloadHook_;
    int leadInStart_ = -1;
    int leadInLastBeat_ = -1;

    // song library and web service
public:
    DownloadFile* downloadFile() const { return libraryService_ ? libraryService_->client() : nullptr; }
    WebRequests& webRequests() { return libraryService_->webRequests(); }
    SongListModel& smallSonglistModel() { return songLibrary_->smallSonglistModel(); }
    SongListModel& searchSonglistModel() { return songLibrary_->searchSonglistModel(); }
    PlayListModel& playlistModel() { return songLibrary_->playlistModel(); }
    // Shown above the category and song lists: 0 and empty until the service has answered.
    Q_INVOKABLE int getTotalSongCnt();
    Q_INVOKABLE QString getLastUpdateDate();
    // The recent-list drop-down calls it each time it opens.
    Q_INVOKABLE void refreshPlayListModel();
    // False once the category list request has gone unanswered.
    Q_INVOKABLE bool netConnectionState() const { return songLibrary_->netConnected(); }

private:
    std::unique_ptr<LibraryService> libraryService_;

    // song library: categories, search and albums
public:
    CategoryModel& categoryListModel() { return songLibrary_->categoryListModel(); }
    CategoryViewModel& categoryViewModel() { return songLibrary_->categoryViewModel(); }
    AlbumModel& albumViewModel() { return songLibrary_->albumViewModel(); }
    CatalogueRequests& catalogue() { return songLibrary_->catalogue(); }
    // Appends the categories of the start-up theme; the answer sets the connected flag.
    Q_INVOKABLE void loadCategoryList();
    Q_INVOKABLE void setCategoryViewModel(QString fgid, QString fthe);
    // Whether the last book list, or the last song list of a book, did not come.
    Q_INVOKABLE bool isBookListMissing() const { return songLibrary_->catalogue().bookListMissing(); }
    Q_INVOKABLE bool isSongListMissing() const { return songLibrary_->catalogue().songListMissing(); }
    Q_INVOKABLE QString getDefaultCateImagePath(QString f_num1) const;
    // The service root, for the books' own pictures.
    Q_INVOKABLE QString getServiceRoot() const;
    Q_INVOKABLE void setSmallSongListModel(QString fnum1);
    Q_INVOKABLE void searchSong(QString p_searchText, bool p_bFirst);
    Q_INVOKABLE void searchSongForOneType(QString p_searchText, int p_searchType);
    // Ends the searches still waiting for the service.
    Q_INVOKABLE void cancelSearch() { songLibrary_->catalogue().cancelSearch(); }
    Q_INVOKABLE int getSearchType() const { return songLibrary_->searchType(); }
    Q_INVOKABLE QString highLightSearchStr(QString p_wholeString, QString p_searchString) const;
    Q_INVOKABLE void refreshSonglistView() { smallSonglistModel().refresh(); }
    Q_INVOKABLE void refreshSearchListView() { searchSonglistModel().refresh(); }
    Q_INVOKABLE void addSongToAlbum(int p_songIdx, int p_albumIdx, bool p_bSearch);
    Q_INVOKABLE void addAlbum(QString p_albumName);
    Q_INVOKABLE void changeAlbumName(QString p_albumName);
    Q_INVOKABLE void changeAlbumPicture(QString p_albumPicture);
    // The system file dialog for an album picture, from the home folder: the chosen file's URL,
    // empty when cancelled.
    Q_INVOKABLE QString chooseAlbumPicture();
    // The album's picture as a file URL, or the default picture relative to the QML folder.
    Q_INVOKABLE QString getAlbumImagePath(QString p_name);
    Q_INVOKABLE int getSelectedAlbumCount() const { return songLibrary_->albumViewModel().getSelectedCount(); }
    Q_INVOKABLE void removeSelectedAlbum();
    Q_INVOKABLE void selectAlbum(QString p_albumName, bool p_flag);
    Q_INVOKABLE QString getCurAlbumName() const { return songLibrary_->curAlbumName(); }
    Q_INVOKABLE void setAlbumSongListModel(QString p_albumName);
    Q_INVOKABLE void removeSongFromAlbum(int p_songIdx, QString p_albumName);

private:
    void createLibraryModels();

    std::unique_ptr<SongLibrary> songLibrary_;

    // playback loop and transport
public:
    // QML items the pages hand over; each is skipped while it is missing.
    Q_INVOKABLE void setStaffTopMenu(QObject* p_menu) { staffTopMenu_ = p_menu; }
    Q_INVOKABLE void setPlayButton(QObject* p_button) { playButton_ = p_button; }
    Q_INVOKABLE void setStartButton(QObject* p_button) { startButton_ = p_button; }
    Q_INVOKABLE void setRecordButton(QObject* p_button) { recordButton_ = p_button; }
    Q_INVOKABLE void setRepeatButton(QObject* p_button) { repeatButton_ = p_button; }
    Q_INVOKABLE void setSubRepeatButton(QObject* p_button) { subRepeatButton_ = p_button; }
    Q_INVOKABLE void setMenuFixedButton(QObject* p_button) { menuFixedButton_ = p_button; }

    Q_INVOKABLE void playPause();
    Q_INVOKABLE bool isPlaying() const { return playing_; }
    Q_INVOKABLE void stop();
    Q_INVOKABLE void skiptoStart();
    Q_INVOKABLE bool skipOneMeasure(bool next);
    Q_INVOKABLE void startCountInDelay();
    Q_INVOKABLE void toggleSectRepeat(int firstPart, int lastPart, int firstBeat, int lastBeat);
    Q_INVOKABLE int getCurPartNo() const;
    Q_INVOKABLE int getMaxPartNo() const;
    Q_INVOKABLE bool sectRepeatState() const;
    Q_INVOKABLE int getRyhthmNumerator() const;
    Q_INVOKABLE void toggleStaffMenuFixed();
    Q_INVOKABLE void toggleStaffMenuFixed(bool p_fixed);
    Q_INVOKABLE bool isStaffMenuFixed() const { return staffMenuPinned_; }
    Q_INVOKABLE void toggleSongRepeat();
    Q_INVOKABLE bool isSongRepeat() const { return songRepeat_; }
    // True only while the manager itself moves the seek bar.
    Q_INVOKABLE bool isFromSq() const { return seekByPlayer_; }

    // tick, count-in, start delay, cursor delay and metronome
    Q_INVOKABLE bool isTickEnable() const { return staffSetting_.mTickEnabled; }
    Q_INVOKABLE void enableTick(bool p_flag) { staffSetting_.mTickEnabled = p_flag; }
    Q_INVOKABLE int getTickType() const { return staffSetting_.mTickType; }
    Q_INVOKABLE void setTickType(int p_type) { staffSetting_.mTickType = p_type; }
    Q_INVOKABLE QColor getTickColor() const;
    Q_INVOKABLE QColor setTickColor(QString p_color);
    // The "Beat" box's colour, which the box paints translucent.
    Q_INVOKABLE QColor getBeatColor() const { return staffSetting_.mBeatColor; }
    Q_INVOKABLE QColor setBeatColor(QString p_color);
    Q_INVOKABLE void setPlayCursorDelay(int p_index);
    Q_INVOKABLE void setPlayCursorDelay(QString p_text);
    Q_INVOKABLE void increasePlayCursorDelay(bool p_up);
    Q_INVOKABLE int getPlayCursorDelay() const { return staffSetting_.mPlayCursorDelay; }
    Q_INVOKABLE bool isCountInEnable() const { return staffSetting_.mCountInEnabled; }
    Q_INVOKABLE int getCountInType() const { return staffSetting_.mCountInType; }
    Q_INVOKABLE void enableCountIn(bool p_flag);
    Q_INVOKABLE void setCountInType(int p_type) { staffSetting_.mCountInType = p_type; }
    Q_INVOKABLE bool isCountInDelayEnable() const { return staffSetting_.mStartDelayEnabled; }
    Q_INVOKABLE void enableCountInDelay(bool p_flag) { staffSetting_.mStartDelayEnabled = p_flag; }
    Q_INVOKABLE void setDelayDuration(int p_seconds) { staffSetting_.mStartDelaySeconds = p_seconds; }
    Q_INVOKABLE int getDelayDuration() const { return staffSetting_.mStartDelaySeconds; }
    Q_INVOKABLE bool isSectCountInEnable() const { return staffSetting_.mSectCountInEnabled; }
    Q_INVOKABLE void enableSectCountIn(bool p_flag);
    Q_INVOKABLE void setMetronomeSound(int p_index);
    Q_INVOKABLE int getMetronomeSound() const { return metronomeSound_; }
    Q_INVOKABLE void setMetronomeToEnd(bool p_flag);
    Q_INVOKABLE bool isMetronomeToEnd() const { return metronomeToEnd_; }
    Q_INVOKABLE void setLoopMetronomeToEnd(bool p_flag);
    Q_INVOKABLE bool isLoopMetronomeToEnd() const { return loopMetronomeToEnd_; }
    Q_INVOKABLE void setCountInVolume(int p_volume);
    Q_INVOKABLE int getCountInVolume() const { return countInVolume_; }
private:
    // Paints the cursor afresh where it stands, as after a change of its colour.
    void redrawCursor();
    // Where the cursor stands during the count-in: a repeated section's start, not the moment
    // before it that playback resumes from.
    int countInCursorTime() const;
    // The time the cursor and the bar counter show: the moment before a repeated section's
    // first beat that playback resumes from shows as that beat.
    int shownTime() const;
public:

    // tempo and key
    // The tempo that results; a refused change returns the current tempo.
    Q_INVOKABLE int setBpmDelta(int delta);
    Q_INVOKABLE int getOriginBpm() const;
    Q_INVOKABLE int getCurBpm() const;
    Q_INVOKABLE int increaseBPM(bool p_up) { return setBpmDelta(tempoChange_ + (p_up ? 1 : -1)); }
    // The name of the key after the shift.
    Q_INVOKABLE QString setKeyShift(int shift, bool onlyStaff = false, bool updateStaff = true, bool temporary = false,
                                    bool force = false);
    Q_INVOKABLE int getKeyShift() const { return songOpen_ ? keyShift_ : 0; }
    // The shift the key label shows and the steppers move: a replayed run's, else the stored one.
    Q_INVOKABLE int getShownKeyShift() const;
    Q_INVOKABLE int increaseKeyShift(bool p_up);
    Q_INVOKABLE int setOriginKeyShift();
    Q_INVOKABLE QString getBalanceString() const { return balanceText_; }
    // Every key name the key label can show in the interface language: its width is kept by them.
    Q_INVOKABLE QStringList getKeyNames() const;

    // kPauseToClose pauses without ending a practice run: the song is about to go.
    // kPauseToPrint pauses it without ending it either: the next play goes on with the run.
    enum PauseReason { kPauseByUser = 0, kPauseToClose = 1, kPauseToPrint = 2 };
    void pausePlay(int reason = kPauseByUser);
    // Stops the start-delay, count-in and end-delay timers; true when one of them ran.
    bool stopTransportTimers(bool resetPlayButton = false);
    // Message 1293: the play position in lParam.
    void timeUpdate(int wParam, int lParam);
    // The metronome record's range: for a section repeat, or by the count-in settings.
    void setMetronomeRange(bool sectionRepeat);
    void clearSectionRepeat();
    void pinStaffMenu();
    // Moves the position; keepSeekBar leaves the seek bar where it is.
    void seek(int timeMs, bool keepSeekBar);
    // The seek bar at a time; false when the value would leave 0..1000.
    bool setSeekBarValue(int timeMs);
    // Names of the running transport timers: "countIn", "startDelay", "endDelay".
    QStringList runningTransportTimers() const;
    int countInInterval() const { return countInTimer_.interval(); }
    int endDelayInterval() const { return endDelayTimer_->interval(); }

public slots:
    void timeChanged(int p_value);
    void updateCountIn();
    void finishStartDelay();
    void finishEndDelay();

private:
    void startPlay();
    // SQ_Play, and the state that says the song plays.
    void resumePlayback();
    // A run that a print paused ends as a playing one does at a stop.
    void endRunPausedByPrint();
    void stopAndRewind();
    void startCountIn();
    void showPlayState(bool playing);
    void showSectionRepeat(bool on);
    void showStaffMenuPinned();
    void sendMetronome();
    void restoreKeyboardVolume();
    void redrawStaffImage(int timeMs);
    // Name of the key signature the staff shows at the time; empty where the engine gives none.
    QString keySignatureName(int timeMs) const;
    // The key name follows the signature in force at the cursor; announced when it changes.
    void followKeySignature();

    QPointer<QObject> staffTopMenu_;
    QPointer<QObject> playButton_;
    QPointer<QObject> startButton_;
    QPointer<QObject> recordButton_;
    QPointer<QObject> repeatButton_;
    QPointer<QObject> subRepeatButton_;
    QPointer<QObject> menuFixedButton_;
    QPointer<QObject> timeSeekBar_;
    int countInBeat_ = 0;
    QString balanceText_;

    // practice settings and practice run
public:
    // Practice mode: tens digit the play mode, units digit the edit choice (0 → 1, 1 → 7,
    // else 0); 9 or less is no practice.
    Q_INVOKABLE void setRtMode(int p_nRtMode, bool p_bSetMode = true, bool p_bReopen = true);
    Q_INVOKABLE int getRtMode() const { return practiceMode_; }
    Q_INVOKABLE void setPlayMode(int p_nMode, bool p_bReOpen = true);
    Q_INVOKABLE int getPlayMode() const;
    Q_INVOKABLE void setRtEditMode(int p_nMode, bool p_bReOpen = true);
    Q_INVOKABLE int getRtEditMode() const;
    // 0 normal playback, 1 practice, 2 result and replay.
    Q_INVOKABLE int setScreenMode(int p_nMode) { return screenMode_ = p_nMode; }
    Q_INVOKABLE int getScreenMode() const { return screenMode_; }
    Q_INVOKABLE void setRTLevel(int p_level);
    Q_INVOKABLE int getRTLevel() const;
    // 0 keyboard sound only (both hand parts muted), else melody and keyboard sound.
    Q_INVOKABLE void setRTSound(int p_soundType);
    Q_INVOKABLE int getRTSound() const;
    Q_INVOKABLE void setTimeForMatch(int p_idx);
    Q_INVOKABLE void setDelayForMatch(int p_idx);
    Q_INVOKABLE void setQuantizing(int p_idx);
    Q_INVOKABLE void setDuration(int p_idx);
    Q_INVOKABLE int getTimeForMatch() const;
    Q_INVOKABLE int getDelayForMatch() const;
    Q_INVOKABLE int getQuantizing() const;
    Q_INVOKABLE int getDuration() const;
    // Called by the opening of every file, before the score engine gets it.
    void applyPracticeMode(int rtMode, int level, bool isReplay);

    // Ends a run: saves the recorded track, reopens it for replay, scores it and shows the result.
    Q_INVOKABLE void finishRTPlay();
    Q_INVOKABLE int getScore() const { return curRtInfo_.score; }
    Q_INVOKABLE int getCorrect() const { return curRtInfo_.matched; }
    Q_INVOKABLE int getWrongRhythm() const { return curRtInfo_.wrongRhythm; }
    Q_INVOKABLE int getWrongPitch() const { return curRtInfo_.wrongPitch; }
    // Whether the last run had nothing to score against (its 0 is then no verdict).
    Q_INVOKABLE bool isResultUnscored() const { return resultUnscored_; }
    Q_INVOKABLE void setScoreValues(int p_score, int p_correct, int p_rhythm, int p_pitch);
    // "<data>/midi/" + the song's file name without its last three characters + "_rt.rtm".
    QString practiceTrackPathFor(const QString& songPath) const;
    int replayMode() const { return fileRtMode_; }


private:
    void reopenSong();
    void savePracticeTrack();
    // output recording: the engine records into "record/PST_temp.wav", saved as numbered MP3s
public:
    // Starts recording the engine's output, and playback unless startPlayback is false.
    Q_INVOKABLE void recordStart(bool startPlayback = true);
    Q_INVOKABLE void recordStop();
    // Stops a running recording, else starts one with playback.
    Q_INVOKABLE void record();
    Q_INVOKABLE bool isRecording() const { return recording_; }
    // Encodes the temporary recording as the next free "<title>.mp3", "<title>_1.mp3", ... and
    // opens the folder; the saved path, or empty when nothing was saved.
    Q_INVOKABLE QString saveRecordFile();
    Q_INVOKABLE void deleteRecordTempFile();
    // Plays, pauses or resumes the temporary recording; the button shows its end.
    Q_INVOKABLE void playRecordFile(QObject* p_button);
    Q_INVOKABLE void pauseRecordFile();
    Q_INVOKABLE void stopRecordFile(int status);
    QString recordTempPath() const { return recordFolder_ + "/PST_temp.wav"; }
    // The player made on the first playRecordFile; an empty factory gives Qt's media player.
    void setRecordPlayerFactory(RecordPlayerFactory factory) { recordPlayerFactory_ = std::move(factory); }

private:
    void showRecording(bool on);

    bool recording_ = false;
    QPointer<QObject> recordPlayButton_;
    RecordPlayerFactory recordPlayerFactory_;
    std::unique_ptr<RecordPlayer> recordPlayer_;

    // practice history: kept results in "RTPlay/", a track file and an info file each
public:
    RTInfoModel& rtInfoModel() { return rtInfoModel_; }
    // Keeps the current result: its track and info file go into the history and it gets a row.
    Q_INVOKABLE void addCurRtHistory();
    // Discards the current result: deletes its practice track unless it was kept.
    Q_INVOKABLE void deleteCurRtFile();
    Q_INVOKABLE void removeAllRtHistory() { rtInfoModel_.removeAll(); }
    Q_INVOKABLE void removeSelectRtHistory() { rtInfoModel_.removeSelected(); }
    Q_INVOKABLE void switchRtHistorySelection(int p_idx) { rtInfoModel_.switchSelection(p_idx); }
    Q_INVOKABLE void setAllRtHistoryUnselect() { rtInfoModel_.setAllUnselected(); }
    // The drive script's "state" entries of recording and history.
    void addRecordingDriveState(QVariantMap* state) const;

private:
    void initPracticeHistory();
    // The next free track file of the open song's title; empty when none is free.
    QString makeHistoryTrackName() const;
    bool isHistoryFile(const QString& path) const;

    RTInfoModel rtInfoModel_;
    // accounts, about and the sound library
public:
    UserAccount& userAccount() { return accountFront_->userAccount(); }
    AppInfo& appInfo() { return accountFront_->appInfo(); }
    IntroList& introList() { return accountFront_->introList(); }

    Q_INVOKABLE bool isLogedIn() const;
    Q_INVOKABLE bool login(QString userName, QString password);
    Q_INVOKABLE bool logout();
    Q_INVOKABLE QString loginID() const;
    Q_INVOKABLE bool isCorrectPassword(QString password);
    Q_INVOKABLE bool registerUser(QString userId, QString password, QString confirmPassword, QString name,
                                  QString phoneNum);
    Q_INVOKABLE bool changeProfile(QString password);
    Q_INVOKABLE bool checkUserId(QString userId);
    Q_INVOKABLE QString findPassword(QString emailStr);
    Q_INVOKABLE bool isValidEmailAddress(QString p_emailAddress) const;
    Q_INVOKABLE void refreshConnection();
    // Ends the account request that waits; it then fails as cancelled.
    Q_INVOKABLE void cancelAccountRequest();
    // What failed in the last account request, in the interface language; empty when the
    // service answered.
    Q_INVOKABLE QString accountProblem() const;
    // Opens a web address in the system's browser.
    Q_INVOKABLE void openWebSite(QString address) const;

    Q_INVOKABLE bool isLoadAppInfo() const;
    Q_INVOKABLE void setAppInfo();
    Q_INVOKABLE QString getAppName() const;
    Q_INVOKABLE QString getAdminAddress() const;
    Q_INVOKABLE QString getAdminPhoneNum() const;
    Q_INVOKABLE QString getAdminEmail() const;
    Q_INVOKABLE QString getAdminWebsite() const;
    Q_INVOKABLE QString getAppVersion() const;

    Q_INVOKABLE void setIntroImageList();
    Q_INVOKABLE QString getIntroLeftImageNum() const;
    Q_INVOKABLE QString getIntroCenterImageNum() const;
    Q_INVOKABLE QString getIntroRightImageNum() const;
    Q_INVOKABLE QString getIntroCenterImageWebSite() const;
    Q_INVOKABLE int getCurIntroVisibleTime() const;
    Q_INVOKABLE void increaseIntroImageIdx() { ++introIndex_; }
    Q_INVOKABLE QString makeIntroImagePath(QString num) const;
    Q_INVOKABLE QString getIntroString() const;
    Q_INVOKABLE QColor getIntroStringColor() const;
    Q_INVOKABLE int getIntroStringTime() const;
    Q_INVOKABLE QString getAlbumAddBtnCaption(QString p_sbj2, QString p_fnum1, QString p_fnum2,
                                              bool p_bIsInCategory) const;

private:
    void initAccountAndIntro(const ServiceRoots& roots);

    std::unique_ptr<AccountFront> accountFront_;
    // casting
public:
    Q_INVOKABLE void setCastHost();
    Q_INVOKABLE void setCastClient();
    Q_INVOKABLE void setCastGeneral();
    Q_INVOKABLE void setMyIp(QString ipString) { castSession_.setMyIp(ipString); }
    Q_INVOKABLE void setHostMode(int hostType) { castSession_.setHostMode(hostType); }
    Q_INVOKABLE int getHostMode() const { return castSession_.hostMode(); }
    // 1 when the listed host was the connected one and is now disconnected, else 0.
    Q_INVOKABLE int connectTcpHost(int p_idx) { return castSession_.connectListedHost(p_idx); }
    // Host: closes the connection of the client at ip and refuses it until hosting starts again.
    Q_INVOKABLE void dropCastClient(QString ip) { castSession_.dropClient(ip); }
    Q_INVOKABLE bool isClientMode() const { return castSession_.isClient(); }
    void initCastListeners();
    // The drive script's "cast": mode, addresses, device lists and speaker volume.
    QVariantMap castDriveState() const { return castSession_.driveState(); }
    IpAddressModel& hostClientModel() { return castSession_.hostClientModel(); }
    MyIpAddressModel& myIpAddressModel() { return castSession_.myIpAddressModel(); }
    const CastSyncRecord* pendingSyncRecord() const { return castSession_.pendingSync(); }

    // Received cast commands.
    void onRemoteOpenSong(int songNo, const QByteArray& title, const QByteArray& composer);
    void onRemoteSyncSong(std::unique_ptr<CastSyncRecord> record) { castSession_.holdSync(std::move(record)); }
    void onRemotePlay();
    void onRemotePause();
    void onRemoteStop();
    void onRemoteTempo(int delta);
    void onRemoteSeek(const CastSeekRecord& record);
    void onHostConnected(int);
    void onHostDisconnected();
    void syncAfterSongLoaded(bool);

public slots:
    void updateCastTimerCallBack() { castSession_.refresh(); }

private:
    // What a newly connected client is told, from the song, the transport and the staff settings.
    CastHostState castHostState() const;
    void stopCasting() { castSession_.stop(); }

    CastSession castSession_;
    // the program as a user runs it: what a scripted second run reads back, and a machine
    // without a sound output
public:
    Q_INVOKABLE int getIntroIndex() const { return introIndex_; }
    // No device opened: plays silently on the null back end, its clock moved by the wall clock,
    // and tells the user once the main page is there. False when even that fails.
    bool startSilentOutput() { return silentOutput_->start(); }
    bool silentOutput() const { return silentOutput_ != nullptr && silentOutput_->running(); }

private:
    std::unique_ptr<SilentOutput> silentOutput_;
};

// The one manager, published by main before the event loop and cleared by its teardown.
extern PstMgr* applicationManager;

#endif
