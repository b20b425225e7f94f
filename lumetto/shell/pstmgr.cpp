#include "shell/pstmgr.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include "audio/audio_setting.h"
#include "audio/fx_param.h"
#include "notarix.h"
#include "shell/app_globals.h"
#include "views/staff_image.h"
#include "views/staff_view.h"
#include "views/text_measurer.h"

namespace {

// Font files and their licences, from the resources into the font folder.
const char* const kFontFiles[] = {"GLYVANTA.ttf", "GLYVANTA.idx", "GLYVANTA-OFL.txt", "GLYVANTA-FONTLOG.txt",
                                  "TAENMR.TTF", "TAENMR-LICENCE.txt"};

// Copies a resource when the target is missing or holds other bytes, so that the notation
// font and its index always come from the same build.
void installFile(const QString& resource, const QString& target) {
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = source.readAll();
    QFile existing(target);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return;
    existing.close();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    out.write(bytes);
}

}  // namespace

// The resources live in a static library: nothing else would pull them in. Outside any
// namespace, as the resource initialiser is a global function.
static void initResources() { Q_INIT_RESOURCE(svresources); }

PstMgr::PstMgr(QObject* parent) : QObject(parent) {
    initResources();
    if (appFolderPath.isEmpty()) appFolderPath = resolveAppFolder();
    appFolder_ = appFolderPath;
    language_ = QLocale::system().language();
    loadSettings();
    installSoundFiles();
    installFxPresets(appFolder_);
    installFonts();
    staffView_ = new StaffView;
    staffView_->setSettings(&staffSetting_);
    staffView_->init(":/svresources/image/GrandPiano.png");
    TextMeasurer::instance();
    setFxMasterVolume([this](int percent) { setMasterVolume(percent); });
    restartSoundEngine(AudioSetting::instance()->isHalvorn());
    setEngineReceiver(true);
    eventReceiver = this;
    initFxPresetModels();
}

PstMgr::~PstMgr() {
    closeMidiInputs();
    if (eventReceiver == this) eventReceiver = nullptr;
    setEngineReceiver(false);
    SQ_NotifyMidiInMsg(2, 0);
    closeSoundEngine();
    if (staffImage_ != nullptr) staffImage_->setStaffView(nullptr);
    delete staffView_;
    saveSettings();
}

void PstMgr::installFonts() {
    const QString folder = appFolder_ + "/ttf";
    QDir().mkpath(folder);
    for (const char* name : kFontFiles)
        installFile(QString(":/svresources/ttf/") + name, folder + "/" + name);
    NX_SetFontPath(reinterpret_cast<const char16_t*>(folder.utf16()));
}

void PstMgr::setOpenSong(const QString& path, const QString& title) {
    songOpen_ = true;
    songPath_ = path;
    songTitle_ = title;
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

void PstMgr::setTimeSeekBar(QObject* p_timeSeekBar) {
    StaffImage* item = StaffImage::current();
    if (p_timeSeekBar == nullptr || item == nullptr) return;
    connect(p_timeSeekBar, SIGNAL(seeked(int)), item, SLOT(timeChanged(int)));
}
