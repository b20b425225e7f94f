#include "shell/pstmgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QMetaObject>

#include "audio/audio_setting.h"
#include "audio/fx_param.h"
#include "audio/piano_setting.h"
#include "notarix.h"
#include "base/app_globals.h"
#include "base/file_utils.h"
#include "audio/midi_log.h"
#include "shell/rt_setting.h"
#include "library/service_root.h"
#include "shell/drive_script.h"
#include "views/staff_image.h"
#include "views/staff_view.h"
#include "views/text_measurer.h"

namespace {

// Fonts from the resources into the font folder: the notation font is replaced at every
// start, the others are copied when missing. Licences go beside their fonts.
struct FontFile {
    const char* resource;
    const char* name;
    bool replace;
};
const FontFile kFontFiles[] = {
    {":/svresources/ttf/GLYVANTA.ttf", "GLYVANTA.ttf", true},
    {":/svresources/ttf/GLYVANTA.idx", "GLYVANTA.idx", false},
    {":/svresources/ttf/TAENMR.TTF", "TAENMR.TTF", false},
    {":/svresources_1/ttf/malgun.ttf", "malgun.ttf", false},
    {":/svresources_1/ttf/DroidSansFallback.ttf", "DroidSansFallback.ttf", false},
    {":/svresources/ttf/GLYVANTA-OFL.txt", "GLYVANTA-OFL.txt", false},
    {":/svresources/ttf/GLYVANTA-FONTLOG.txt", "GLYVANTA-FONTLOG.txt", false},
    {":/svresources/ttf/TAENMR-LICENCE.txt", "TAENMR-LICENCE.txt", false},
    {":/svresources_1/ttf/malgun-LICENCE.txt", "malgun-LICENCE.txt", false},
    {":/svresources_1/ttf/DroidSansFallback-LICENCE.txt", "DroidSansFallback-LICENCE.txt", false},
};

constexpr int kMetronomeNotes[3] = {56, 44, 33};

}  // namespace

// The resources live in a static library: nothing else would pull them in. Outside any
// namespace, as the resource initialiser is a global function.
static void initResources() { Q_INIT_RESOURCE(svresources); }

PstMgr* applicationManager = nullptr;

PstMgr::PstMgr(const QuitRequest* quit, QObject* parent) : QObject(parent) {
    engineWork_.setQuitRequest(quit);
    initResources();
    // Changed staff settings reach the clients while this program hosts a cast.
    staffSetting_.setSender([](const char* name, int value) {
        if (castMode == 1) CastManager::instance()->sendSimpleSetting(name, value);
    });
    if (appFolderPath.isEmpty()) appFolderPath = resolveAppFolder();
    appFolder_ = appFolderPath;
    language_ = QLocale::system().language();
    loadSettings();
    openMidiLog(appFolder_);
    installFonts();
    createSoundParts();
    installFxPresets(appFolder_);
    staffView_ = new StaffView;
    staffView_->setSettings(&staffSetting_);
    staffView_->init(":/svresources/image/GrandPiano.png");
    // Practice starts on the easy level, once the score engine exists.
    RtSetting::instance()->setLevel(0, false);
    TextMeasurer::instance();
    playing_ = false;
    songOpen_ = false;
    setFxMasterVolume([this](int percent) { setMasterVolume(percent); });
    restartSoundEngine(AudioSetting::instance()->isHalvorn());
    // A quit came while the engine started: the manager goes no further.
    if (soundEngine_->startCutShort()) {
        startCutShort_ = true;
        return;
    }
    seekByPlayer_ = false;
    totalTime_ = 0;
    currentTime_ = 0;
    setEngineReceiver(true);
    eventReceiver = this;
    libraryService_ = std::make_unique<LibraryService>(
        loadServiceRoots(appFolder_),
        [this](const char* function, QGenericArgument argument) { invokeMain(function, argument); });
    initAccountAndIntro(webRequests().roots());
    createLibraryModels();
    noticeDamagedLists();
    loadCategoryList();
    // The category fetch and the song record arrive with the catalogue.
    songLevel_ = -1;
    songRepeat_ = false;
    tempoChange_ = 0;
    keyShift_ = 0;
    initPracticeHistory();
    recordFolder_ = appFolder_ + "/record";
    QDir().mkpath(recordFolder_);
    staffMenuPinned_ = false;
    startDelayTimer_ = new QTimer(this);
    endDelayTimer_ = new QTimer(this);
    connect(&countInTimer_, &QTimer::timeout, this, &PstMgr::updateCountIn);
    connect(startDelayTimer_, &QTimer::timeout, this, &PstMgr::finishStartDelay);
    connect(endDelayTimer_, &QTimer::timeout, this, &PstMgr::finishEndDelay);
    SQ_GetMetronomeInfo(&metronome_);
    metronomeHeld_ = true;
    metronomeNote_ = kMetronomeNotes[metronomeSound_];
    metronome_.note = static_cast<uint8_t>(metronomeNote_);
    metronome_.velocity = static_cast<uint8_t>(countInVolume_);
    SQ_SetMetronomeInfo(&metronome_);
    initFxPresetModels();
    initCastListeners();
    mainObject_ = nullptr;
    loadUserFile();
    playImageShown_ = true;
    setIntroImageList();
    introReady_ = true;
    PianoSetting::instance()->setVolume(PianoSetting::instance()->volume(), false);
    screenMode_ = 0;
    fileRtMode_ = 0;
    startKeepingSettings();
}

PstMgr::~PstMgr() {
    // A load left running by a quit ends before anything it uses goes.
    engineWork_.finish();
    // The teardown writes the files itself, the user file after ending the session.
    disconnect(keeping_);
    settingsKeeper_.reset();
    // Nothing may reach the manager or the engine while they go: casting, engine messages,
    // the score item's touches and MIDI input first.
    stopCasting();
    setEngineReceiver(false);
    if (eventReceiver == this) eventReceiver = nullptr;
    if (applicationManager == this) applicationManager = nullptr;
    closeMidiInputs();

    closeMidiLog();
    // Stopping a recording pauses playback, which needs the score view.
    if (recording_) recordStop();
    if (staffImage_ != nullptr) staffImage_->setStaffView(nullptr);
    delete staffView_;
    staffView_ = nullptr;
    SQ_NotifyMidiInMsg(2, 0);
    closeSoundEngine();
    countInTimer_.stop();
    for (QTimer* timer : {startDelayTimer_, endDelayTimer_}) {
        timer->stop();
        delete timer;
    }
    SoundDownload::getInstance()->setListener(nullptr);
    SoundDownload::destroyInstance();
    recordPlayer_.reset();
    libraryService_.reset();
    keepFilesAtQuit();
}

void PstMgr::keepFilesAtQuit() {
    if (filesKept_) return;
    filesKept_ = true;
    disconnect(keeping_);
    settingsKeeper_.reset();
    saveUserFile();
    saveSettings();
    if (songLibrary_) saveProblems_ << songLibrary_->closeLists(language_);
    reportSaveProblems();
}

void PstMgr::keepWorkAtQuit() {
    if (recording_ && !engineWork_.running()) recordStop();
    closeMidiLog();
    keepFilesAtQuit();
}

void PstMgr::installFonts() {
    const QString folder = appFolder_ + "/ttf";
    QDir().mkpath(folder);
    for (const FontFile& font : kFontFiles) {
        const QString target = folder + "/" + font.name;
        if (QFileInfo::exists(target)) {
            if (!font.replace) continue;
            QFile::remove(target);
        }
        copyUserFile(font.resource, target);
    }
    NX_SetFontPath(reinterpret_cast<const char16_t*>(folder.utf16()));
}

void PstMgr::setOpenSong(const QString& path, const QString& title) {
    songOpen_ = true;
    songPath_ = path;
    songRecord_ = SongItem();
    songRecord_.setFtit1(title);
    songFileTitle_ = title;
}

void PstMgr::setStaffCanvas(QObject* p_staffCanvas) {
    auto* item = qobject_cast<StaffImage*>(p_staffCanvas);
    if (item == nullptr) return;
    staffImage_ = item;
    item->setStaffView(staffView_);
    // The score area's QML declares the two size signals.
    for (const char* signal : {SIGNAL(staffWidthChanged(int, int)), SIGNAL(staffHeightChanged(int, int))}) {
        if (item->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0)
            connect(item, signal, item, SLOT(sizeChanged(int, int)));
    }
}

std::vector<std::pair<const char*, QObject*>> PstMgr::contextObjects() {
    return {{"pstMgr", this},
            {"categoryListModel", &categoryListModel()},
            {"categoryViewModel", &categoryViewModel()},
            {"smallSonglistModel", &smallSonglistModel()},
            {"searchSonglistModel", &searchSonglistModel()},
            {"playlistModel", &playlistModel()},
            {"albumViewModel", &albumViewModel()},
            {"midiInModel", midiInModel()},
            {"instrumentModel", &mixer_.instrListModel()},
            {"instrumentFamilyModel", &mixer_.instrFamilyModel()},
            {"instrSubFamilyModel", &mixer_.instrSubFamilyModel()},
            {"instrNameModel", &mixer_.instrNameModel()},
            {"eaEqualizerModel", &effects_.equalizerModel()},
            {"eaReverbModel", &effects_.reverbModel()},
            {"eqPresetModel", &effects_.eqPresetModel()},
            {"rePresetModel", &effects_.rePresetModel()},
            {"myIpAddressModel", &castSession_.myIpAddressModel()},
            {"hostClientModel", &castSession_.hostClientModel()},
            {"rtInfoModel", &rtInfoModel_}};
}

bool PstMgr::invokeMain(const char* function, QGenericArgument a0, QGenericArgument a1) {
    printDriveEvent({{"event", "invoke"}, {"function", QString::fromLatin1(function)}});
    if (mainObject_ == nullptr) return false;
    return QMetaObject::invokeMethod(mainObject_, function, Qt::QueuedConnection, a0, a1);
}
