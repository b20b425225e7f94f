#include "library/sound_library_download.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <tinyxml.h>

#include "shell/file_utils.h"

namespace {

SoundDownload* g_instance = nullptr;

// The low 32 bits of the time in ms, as a signed number: the requests' cache breaker.
int timeStamp() { return static_cast<int>(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() & 0xffffffffu)); }

// Whether `target` (which need not exist yet) resolves to a place inside `folder` (canonical).
bool staysInside(const QString& canonicalFolder, const QString& target) {
    QFileInfo probe(target);
    QString missing;
    // The nearest part of the path that exists decides where links lead.
    while (!probe.exists() && !probe.isSymLink()) {
        const QString parent = probe.absolutePath();
        if (parent == probe.absoluteFilePath()) return false;
        probe = QFileInfo(parent);
    }
    const QString resolved = probe.canonicalFilePath();
    if (resolved.isEmpty()) return false;
    return resolved == canonicalFolder || resolved.startsWith(canonicalFolder + "/");
}

}  // namespace

SoundDownload* SoundDownload::getInstance() {
    if (g_instance == nullptr) g_instance = new SoundLibraryDownload;
    return g_instance;
}

void SoundDownload::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool SoundDownload::hasInstance() { return g_instance != nullptr; }

void SoundDownload::replaceInstance(SoundDownload* download) {
    if (download == g_instance) return;
    delete g_instance;
    g_instance = download;
}

SoundLibraryDownload::SoundLibraryDownload() : PProgressBar(nullptr), client_(std::make_unique<DownloadFile>()) {
    client_->setProgressBar(this);
    stallTimer_.setSingleShot(true);
    stallTimer_.setInterval(kStallTimeoutMs);
    connect(&stallTimer_, &QTimer::timeout, this, &SoundLibraryDownload::endStalledRun);
}

SoundLibraryDownload::~SoundLibraryDownload() {
    // The client's reply may still report to this object while it goes.
    client_->setProgressBar(nullptr);
    client_.reset();
}

void SoundLibraryDownload::setLocations(const QString& serverRoot, const QString& libraryFolder) {
    serverRoot_ = serverRoot;
    libraryFolder_ = libraryFolder;
}

void SoundLibraryDownload::report(const QString& text, int value, int max) {
    if (listener_ != nullptr) listener_->onSoundDownloadProgress(text, value, max);
}

void SoundLibraryDownload::startDownload() {
    downloading_ = true;
    serverVersion_ = -1;
    const unsigned run = ++run_;

    QString text;
    const int stallMs = stallTimer_.interval();
    bool stalled = client_->getTextWhileMoving(
                       QString::asprintf("%s_snd_src/_version.jsp?date=%d", serverRoot_.toUtf8().constData(), timeStamp()),
                       text, stallMs) != 0;
    serverVersion_ = text.trimmed().toInt(nullptr, 10);
    // A stop, or a new start, while the requests waited.
    if (run != run_) return;
    text.clear();
    if (!stalled)
        stalled = client_->getTextWhileMoving(
                      QString::asprintf("%s_snd_src/_list_xml.jsp?data=%d", serverRoot_.toUtf8().constData(), timeStamp()),
                      text, stallMs) != 0;
    if (run != run_) return;
    if (stalled) {
        endStalledRun();
        return;
    }

    QList<FileEntry> listed;
    if (!readList(text, &listed)) {
        downloading_ = false;
        return;
    }
    scanLocalFiles();
    pending_.clear();
    for (const FileEntry& entry : listed) {
        const auto local = localIndex_.find(entry.name);
        if (local == localIndex_.end() || local->second.length != entry.length) pending_.append(entry);
    }
    if (!downloading_) return;
    if (pending_.isEmpty()) {
        downloading_ = false;
        return;
    }
    currentIndex_ = 0;
    startFile();
}

bool SoundLibraryDownload::readList(const QString& text, QList<FileEntry>* listed) {
    TiXmlDocument document;
    const QByteArray bytes = text.toUtf8();
    document.Parse(bytes.constData(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* rows = document.FirstChildElement("rows");
    if (rows == nullptr) return false;
    if (!libraryFolder_.isEmpty()) QDir().mkpath(libraryFolder_);
    for (const TiXmlElement* file = rows->FirstChildElement("file"); file != nullptr;
         file = file->NextSiblingElement("file")) {
        const QString path = QString::fromUtf8(file->GetText() == nullptr ? "" : file->GetText());
        if (path.size() < kFilesFolderLength) {
            listed->clear();
            return false;
        }
        if (localPathFor(path).isEmpty()) continue;
        const char* length = file->Attribute("length");
        const char* lastModified = file->Attribute("lastModified");
        FileEntry entry;
        entry.path = path;
        entry.length = length == nullptr ? 0 : atoi(length);
        entry.lastModified = QString::fromUtf8(lastModified == nullptr ? "" : lastModified);
        entry.name = path.mid(kFilesFolderLength).toUtf8();
        listed->append(entry);
    }
    return true;
}

QString SoundLibraryDownload::localPathFor(const QString& listedPath) const {
    const QString below = listedPath.mid(kFilesFolderLength).replace('\\', '/');
    if (libraryFolder_.isEmpty() || !below.startsWith('/')) return QString();
    for (const QString& segment : below.mid(1).split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..") return QString();
    const QString target = libraryFolder_ + below;
    const QString folder = QFileInfo(libraryFolder_).canonicalFilePath();
    if (folder.isEmpty() || !staysInside(folder, target)) return QString();
    return target;
}

void SoundLibraryDownload::scanLocalFiles() {
    localIndex_.clear();
    if (libraryFolder_.isEmpty()) return;
    QFileInfoList files;
    listFilesRecursive(&files, libraryFolder_);
    const QString prefix = QDir(libraryFolder_).absolutePath();
    for (const QFileInfo& info : files) {
        FileEntry entry;
        entry.path = info.absoluteFilePath();
        entry.length = static_cast<int>(info.size());
        entry.name = entry.path.mid(prefix.size()).replace('/', '\\').toUtf8();
        localIndex_.emplace(entry.name, entry);
    }
}

void SoundLibraryDownload::startFile() {
    const FileEntry& entry = pending_.at(currentIndex_);
    statusText_ = QString::asprintf("(%d/%d): %s", currentIndex_ + 1, static_cast<int>(pending_.size()),
                                    entry.name.constData());
    // Only the blank and the separators change as the list gives them; signs that a URL would
    // read as its own are escaped so the saved name is the listed one.
    QString remote = entry.path;
    remote.replace('%', "%25").replace('#', "%23").replace('?', "%3F").replace(' ', "%20").replace('\\', '/');
    const QString local = localPathFor(entry.path);
    const QString folder = local.left(local.lastIndexOf('/'));
    if (!local.isEmpty()) {
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
        if (QFileInfo::exists(local) || QFileInfo(local).isSymLink()) QFile::remove(local);
    }
    // Never into any other folder: a target that cannot be made counts as a failed file.
    if (local.isEmpty() || !QFileInfo(folder).isDir() || QFileInfo::exists(local)) {
        postNextFile();
        return;
    }
    client_->downloadFile(serverRoot_ + remote, folder);
    if (!client_->isDownloading()) {
        postNextFile();
        return;
    }
    stallTimer_.start();
}

void SoundLibraryDownload::downloadProgress(int progress, int max) {
    if (!downloading_) return;
    stallTimer_.start();
    report(statusText_, progress, max);
}

void SoundLibraryDownload::downloadFinished() {
    // A redirect: the client goes on with the same file.
    if (client_->isDownloading()) return;
    stallTimer_.stop();
    if (client_->wasCancelled()) {
        report(QString(), 0, 0);
        return;
    }
    if (!downloading_) return;
    // The client is still inside its reply's end; the next transfer starts from the event loop.
    postNextFile();
}

void SoundLibraryDownload::postNextFile() {
    const unsigned run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == run_ && downloading_) nextFile();
        },
        Qt::QueuedConnection);
}

void SoundLibraryDownload::nextFile() {
    ++currentIndex_;
    if (currentIndex_ != 0 && currentIndex_ >= pending_.size()) {
        endRun();
        return;
    }
    startFile();
}

void SoundLibraryDownload::endRun() {
    stallTimer_.stop();
    report(QString(), 0, 0);
    if (listener_ != nullptr) listener_->onSoundDownloadCompleted();
    downloading_ = false;
    pending_.clear();
    currentIndex_ = 0;
}

void SoundLibraryDownload::endStalledRun() {
    if (!downloading_) return;
    const bool transferring = client_->isDownloading();
    stopDownload();
    // A stalled request ends quietly on its own; a cancelled transfer reports its end itself.
    if (!transferring) report(QString(), 0, 0);
    if (listener_ != nullptr) listener_->onSoundDownloadStalled();
}

void SoundLibraryDownload::stopDownload() {
    stallTimer_.stop();
    downloading_ = false;
    // A run still in its requests starts nothing afterwards.
    ++run_;
    client_->cancelDownload();
}
