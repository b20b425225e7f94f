/*
 * Brings the library folder in line with the server's list. startDownload() fetches version and
 * list, sorts the files into pending_ and transfers_ and starts the first transfer; from then on
 * the client's callbacks drive the run: downloadFinished() checks the file, postNextFile() queues
 * nextFile(), and after the last file endRun() or endFailedRun() closes it. setLocations() has to
 * come first, since startDownload() reads the folders and the server root. downloading_ and run_
 * guard the steps: stopDownload() changes both, so a step still queued or waiting does nothing
 * when it resumes.
 */
#include "library/sound_library_download.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

#include "library/redirect_rule.h"
#include "library/service_xml.h"
#include "base/file_utils.h"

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
        // Each turn goes one folder up: for a new /lib/a/b.wav with only /lib present it tries
        // /lib/a, then /lib. A link that leads nowhere also stops the climb, and its empty
        // canonical path is refused below.
        const QString parent = probe.absolutePath();
        if (parent == probe.absoluteFilePath()) return false;
        probe = QFileInfo(parent);
    }
    const QString resolved = probe.canonicalFilePath();
    if (resolved.isEmpty()) return false;
    // The added slash keeps sibling folders out: with the folder /data/lib,
    // /data/lib.staging/a.wav begins with the same letters but does not count as inside.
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

// Takes ownership of the new object and deletes the held one, so pointers got earlier from
// getInstance() go stale. After null, the next getInstance() creates a fresh instance.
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
    stagingFolder_ = libraryFolder.isEmpty() ? QString() : stagingFolderOf(libraryFolder);
}

void SoundLibraryDownload::report(const QString& text, qint64 value, qint64 max) {
    if (listener_ != nullptr) listener_->onSoundDownloadProgress(text, value, max);
}

// Goes by the pending_ list last built, which endRun() clears and a failed run keeps. A file
// counts only when it is absent from the library, not when its length differs.
bool SoundLibraryDownload::hasPendingFiles() const {
    for (const FileEntry& entry : pending_) {
        const QString installed = localPathFor(entry.path, libraryFolder_);
        if (installed.isEmpty() || !QFileInfo(installed).isFile()) return true;
    }
    return false;
}

void SoundLibraryDownload::startDownload() {
    downloading_ = true;
    serverVersion_ = -1;
    failed_.clear();
    // Compared with run_ after each wait: stopDownload() and another startDownload() both raise
    // run_, so an older call that resumes returns before it touches the newer run's lists.
    const unsigned run = ++run_;

    QString text;
    const int stallMs = stallTimer_.interval();
    // serverRoot_ is followed directly by the page's path, so it has to end in a slash.
    bool stalled = client_->getTextWhileMoving(
                       QString::asprintf("%s_snd_src/_version.jsp?date=%d", serverRoot_.toUtf8().constData(), timeStamp()),
                       text, stallMs, DownloadFile::kTextReplyLimit, this) != 0;
    serverVersion_ = text.trimmed().toInt(nullptr, 10);
    // A stop, or a new start, while the requests waited.
    if (run != run_) return;
    text.clear();
    if (!stalled)
        stalled = client_->getTextWhileMoving(
                      QString::asprintf("%s_snd_src/_list_xml.jsp?data=%d", serverRoot_.toUtf8().constData(), timeStamp()),
                      text, stallMs, DownloadFile::kTextReplyLimit, this) != 0;
    if (run != run_) return;
    if (stalled) {
        endStalledRun();
        return;
    }

    QList<FileEntry> listed;
    if (!readList(text, &listed)) {
        FailedFile noList;
        noList.why = FailedFile::Why::NoList;
        failed_.append(noList);
        endFailedRun();
        return;
    }
    const std::map<QByteArray, FileEntry> installed = scanFiles(libraryFolder_);
    const std::map<QByteArray, FileEntry> staged = scanFiles(stagingFolder_);
    pending_.clear();
    transfers_.clear();
    for (const FileEntry& entry : listed) {
        const auto local = installed.find(entry.name);
        // An entry without a listed length holds -1, which equals no found file's size, so it is
        // pending on every run.
        if (local != installed.end() && local->second.length == entry.length) continue;
        pending_.append(entry);
        // A file that arrived whole in an earlier run is not fetched again.
        // Without a listed length or checksum nothing tells a whole file: it is fetched again.
        const auto waiting = staged.find(entry.name);
        const bool checkable = entry.length >= 0 || !entry.sha256.isEmpty();
        if (!checkable || waiting == staged.end() || !isWhole(entry, waiting->second.path, nullptr))
            transfers_.append(entry);
    }
    if (!downloading_) return;
    // Nothing differs: the run ends without a call to the listener, and isDownloading() is false
    // when this call returns.
    if (pending_.isEmpty()) {
        downloading_ = false;
        return;
    }
    if (transfers_.isEmpty()) {
        endRun();
        return;
    }
    currentIndex_ = 0;
    startFile();
}

bool SoundLibraryDownload::readList(const QString& text, QList<FileEntry>* listed) {
    TiXmlDocument document;
    const QByteArray bytes = text.toUtf8();
    // TinyXML reads nested elements recursively: a list is flat, so a deep one is refused unread.
    if (!xmlNestsAtMost(bytes, kMaxServiceXmlDepth)) return false;
    document.Parse(bytes.constData(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* rows = document.FirstChildElement("rows");
    if (rows == nullptr) return false;
    // Needed before the loop: localPathFor() gives an empty path while the folder does not exist,
    // and every entry would be skipped.
    if (!libraryFolder_.isEmpty()) QDir().mkpath(libraryFolder_);
    for (const TiXmlElement* file = rows->FirstChildElement("file"); file != nullptr;
         file = file->NextSiblingElement("file")) {
        const QString path = QString::fromUtf8(file->GetText() == nullptr ? "" : file->GetText());
        // One path too short for the folder prefix, an empty element included, voids the whole
        // list, while an entry that localPathFor() refuses is merely skipped.
        if (path.size() < kFilesFolderLength) {
            listed->clear();
            return false;
        }
        if (localPathFor(path, libraryFolder_).isEmpty()) continue;
        const char* length = file->Attribute("length");
        const char* lastModified = file->Attribute("lastModified");
        const char* sha256 = file->Attribute("sha256");
        FileEntry entry;
        entry.path = path;
        bool ok = false;
        // A missing, negative or unreadable length ends up as -1: "2048" gives 2048, but "-5" and
        // "2k" give -1.
        const qint64 value = length == nullptr ? -1 : QByteArray(length).trimmed().toLongLong(&ok);
        entry.length = ok && value >= 0 ? value : -1;
        entry.lastModified = QString::fromUtf8(lastModified == nullptr ? "" : lastModified);
        entry.name = path.mid(kFilesFolderLength).toUtf8();
        // isWhole() compares this with toHex(), which writes lower-case digits, so an upper-case
        // checksum would otherwise never match.
        entry.sha256 = QByteArray(sha256 == nullptr ? "" : sha256).trimmed().toLower();
        listed->append(entry);
    }
    return true;
}

QString SoundLibraryDownload::localPathFor(const QString& listedPath, const QString& folder) const {
    // Cuts the 15 characters of the server folder: _snd_src/_files\piano\a.wav becomes
    // /piano/a.wav. A path with nothing after that folder has no leading slash and is refused.
    const QString below = listedPath.mid(kFilesFolderLength).replace('\\', '/');
    if (folder.isEmpty() || !below.startsWith('/')) return QString();
    for (const QString& segment : below.mid(1).split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..") return QString();
    const QString target = folder + below;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !staysInside(canonical, target)) return QString();
    return target;
}

std::map<QByteArray, SoundLibraryDownload::FileEntry> SoundLibraryDownload::scanFiles(const QString& folder) {
    std::map<QByteArray, FileEntry> index;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return index;
    QFileInfoList files;
    listFilesRecursive(&files, folder);
    const QString prefix = QDir(folder).absolutePath();
    for (const QFileInfo& info : files) {
        FileEntry entry;
        entry.path = info.absoluteFilePath();
        entry.length = info.size();
        // The prefix has no trailing slash, so the key keeps its leading separator:
        // /lib/piano/a.wav below /lib becomes \piano\a.wav, the form in which readList() stores
        // names.
        entry.name = entry.path.mid(prefix.size()).replace('/', '\\').toUtf8();
        index.emplace(entry.name, entry);
    }
    return index;
}

// The checks run from cheap to dear, so a file is hashed only once its length fits. Without a
// listed length or checksum, being a file is enough.
bool SoundLibraryDownload::isWhole(const FileEntry& entry, const QString& path, FailedFile* failure) {
    const QFileInfo info(path);
    auto fail = [&](FailedFile::Why why) {
        if (failure != nullptr) failure->why = why;
        return false;
    };
    if (!info.isFile()) return fail(FailedFile::Why::NotWritten);
    if (entry.length >= 0 && info.size() < entry.length) return fail(FailedFile::Why::ShorterThanListed);
    if (entry.length >= 0 && info.size() > entry.length) return fail(FailedFile::Why::LongerThanListed);
    if (!entry.sha256.isEmpty()) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return fail(FailedFile::Why::NotWritten);
        if (hash.result().toHex() != entry.sha256) return fail(FailedFile::Why::ChecksumDiffers);
    }
    return true;
}

void SoundLibraryDownload::startFile() {
    const FileEntry& entry = transfers_.at(currentIndex_);
    statusText_ = QString::asprintf("(%d/%d): %s", currentIndex_ + 1, static_cast<int>(transfers_.size()),
                                    entry.name.constData());
    // Only the blank and the separators change as the list gives them; signs that a URL would
    // read as its own are escaped so the saved name is the listed one.
    QString remote = entry.path;
    // The percent sign goes first, or it would be escaped again in the signs added later, turning
    // %20 into %2520. For example, _snd_src/_files\Grand 50%.wav becomes
    // _snd_src/_files/Grand%2050%25.wav.
    remote.replace('%', "%25").replace('#', "%23").replace('?', "%3F").replace(' ', "%20").replace('\\', '/');
    if (!stagingFolder_.isEmpty()) QDir().mkpath(stagingFolder_);
    const QString local = localPathFor(entry.path, stagingFolder_);
    const QString folder = local.left(local.lastIndexOf('/'));
    if (!local.isEmpty()) {
        if (!QFileInfo(folder).isDir()) QDir().mkpath(folder);
        // isSymLink() is asked too because exists() follows a link and is false for one that leads
        // nowhere.
        if (QFileInfo::exists(local) || QFileInfo(local).isSymLink()) QFile::remove(local);
    }
    // Never into any other folder: a target that cannot be made counts as a failed file.
    if (local.isEmpty() || !QFileInfo(folder).isDir() || QFileInfo::exists(local)) {
        passOverFile(entry);
        return;
    }
    // The listed length is also the most the client may bring, so a longer file ends as TooLarge;
    // an entry without a length gets unlistedFileLimit_.
    client_->setTransferLimit(entry.length >= 0 ? entry.length : unlistedFileLimit_);
    client_->setTransferTimeLimit(fileTimeLimit(entry.length));
    client_->downloadFile(serverRoot_ + remote, folder);
    // The run advances only through downloadFinished() or passOverFile(), so a transfer that did
    // not start has to be passed over here.
    if (!client_->isDownloading()) {
        passOverFile(entry);
        return;
    }
    stallTimer_.start();
}

// The next step is posted, not called: a long row of files that cannot start would otherwise nest
// startFile() and nextFile() once per file.
void SoundLibraryDownload::passOverFile(const FileEntry& entry) {
    FailedFile failure;
    failure.name = QString::fromUtf8(entry.name);
    failure.why = FailedFile::Why::NotWritten;
    failed_.append(failure);
    postNextFile();
}

int SoundLibraryDownload::fileTimeLimit(qint64 length) const {
    const qint64 bytes = length >= 0 ? length : unlistedFileLimit_;
    // For 10,485,760 bytes at 16,384 a second this is 640 s, so with the default base of 60,000 ms
    // the limit is 700,000 ms. The division drops part seconds, so fewer than 16,384 bytes add
    // nothing. The default unlisted limit would give 131,132,000 ms and is cut to 3,600,000.
    const qint64 ms = fileTimeBaseMs_ + bytes / kSlowestBytesPerSecond * 1000;
    return static_cast<int>(std::min<qint64>(ms, kFileTimeCeilingMs));
}

void SoundLibraryDownload::downloadProgress(qint64 progress, qint64 max) {
    // A report that comes in after a stop is dropped, as it would start the stall timer again for
    // a run that is over.
    if (!downloading_) return;
    stallTimer_.start();
    report(statusText_, progress, max);
}

void SoundLibraryDownload::downloadFinished() {
    // A redirect: the client goes on with the same file.
    if (client_->isDownloading()) return;
    stallTimer_.stop();
    // Comes before the downloading_ test because stopDownload() has already cleared that flag. It
    // leaves transfers_ and currentIndex_ alone, so the file that was cut off can still be found.
    if (client_->wasCancelled()) {
        // A part of a file is of no use to a later run, which fetches the file whole.
        if (currentIndex_ >= 0 && currentIndex_ < transfers_.size()) {
            const QString partial = localPathFor(transfers_.at(currentIndex_).path, stagingFolder_);
            if (!partial.isEmpty()) QFile::remove(partial);
        }
        report(QString(), 0, 0);
        return;
    }
    if (!downloading_) return;
    if (client_->transferProblem() == DownloadFile::Problem::TimedOut) {
        // A file that crawls on past its time: the run ends as if the server had gone quiet.
        endStalledRun();
        return;
    }
    checkArrivedFile();
    // The client is still inside its reply's end; the next transfer starts from the event loop.
    postNextFile();
}

void SoundLibraryDownload::checkArrivedFile() {
    const FileEntry& entry = transfers_.at(currentIndex_);
    FailedFile failure;
    failure.name = QString::fromUtf8(entry.name);
    const QString local = localPathFor(entry.path, stagingFolder_);
    switch (client_->transferProblem()) {
        case DownloadFile::Problem::None:
            if (isWhole(entry, local, &failure)) return;
            break;
        case DownloadFile::Problem::TooLarge:
            // The limit that was passed is the listed length or, without one, unlistedFileLimit_,
            // and the reason tells the two apart.
            failure.why = entry.length >= 0 ? FailedFile::Why::LongerThanListed : FailedFile::Why::LongerThanAllowed;
            break;
        case DownloadFile::Problem::NotWritten: failure.why = FailedFile::Why::NotWritten; break;
        case DownloadFile::Problem::Unreadable: failure.why = FailedFile::Why::Compressed; break;
        case DownloadFile::Problem::Redirect:
            switch (client_->transferRefusal()) {
                case RedirectStep::Refusal::TooMany:
                    failure.why = FailedFile::Why::TooManyRedirects;
                    failure.status = kMaxRedirects;
                    break;
                case RedirectStep::Refusal::DownToHttp: failure.why = FailedFile::Why::RedirectToHttp; break;
                default: failure.why = FailedFile::Why::RedirectOffTheWeb; break;
            }
            break;
        default:
            failure.why = FailedFile::Why::ServerAnswer;
            failure.status = client_->transferStatus();
            break;
    }
    // No file that is not the listed one stays, not even in the staging folder.
    if (!local.isEmpty()) QFile::remove(local);
    failed_.append(failure);
}

void SoundLibraryDownload::postNextFile() {
    // The number is caught at posting: after a stop and a new start downloading_ is true again,
    // and only the differing number keeps the old step from advancing the new run.
    const unsigned run = run_;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == run_ && downloading_) nextFile();
        },
        Qt::QueuedConnection);
}

void SoundLibraryDownload::nextFile() {
    // With 3 transfers the index goes from 0 to 1, 2 and then 3, which ends the run. A failed file
    // does not cut it short; the rest are still fetched.
    ++currentIndex_;
    if (currentIndex_ != 0 && currentIndex_ >= transfers_.size()) {
        if (failed_.isEmpty()) endRun();
        else endFailedRun();
        return;
    }
    startFile();
}

bool SoundLibraryDownload::installStagedFiles() {
    // Every file whole and its place ready before the first one moves: a library is never left
    // half replaced by a file that cannot be put in place.
    for (const FileEntry& entry : pending_) {
        const QString staged = localPathFor(entry.path, stagingFolder_);
        const QString target = localPathFor(entry.path, libraryFolder_);
        FailedFile failure;
        failure.name = QString::fromUtf8(entry.name);
        failure.why = FailedFile::Why::NotWritten;
        // Files staged by earlier runs are checked again as well, since the loop covers pending_
        // and not just transfers_. A folder in the target's place counts as a failure because
        // rename() cannot put a file over it.
        if (staged.isEmpty() || !isWhole(entry, staged, &failure) || target.isEmpty() ||
            !QDir().mkpath(QFileInfo(target).absolutePath()) || QFileInfo(target).isDir())
            failed_.append(failure);
    }
    if (!failed_.isEmpty()) return false;
    for (const FileEntry& entry : pending_) {
        const QString staged = localPathFor(entry.path, stagingFolder_);
        const QString target = localPathFor(entry.path, libraryFolder_);
        // rename() replaces the installed file in one step.
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
            FailedFile failure;
            failure.name = QString::fromUtf8(entry.name);
            failure.why = FailedFile::Why::NotWritten;
            failed_.append(failure);
        }
    }
    // This also drops staged files that the list no longer names. After a failed rename the folder
    // stays, and with it the files that did not move.
    if (failed_.isEmpty()) QDir(stagingFolder_).removeRecursively();
    return failed_.isEmpty();
}

void SoundLibraryDownload::endRun() {
    stallTimer_.stop();
    if (!installStagedFiles()) {
        endFailedRun();
        return;
    }
    report(QString(), 0, 0);
    downloading_ = false;
    pending_.clear();
    transfers_.clear();
    currentIndex_ = 0;
    if (listener_ != nullptr) listener_->onSoundDownloadCompleted();
}

void SoundLibraryDownload::endFailedRun() {
    stallTimer_.stop();
    report(QString(), 0, 0);
    downloading_ = false;
    transfers_.clear();
    currentIndex_ = 0;
    // A copy, because a listener that starts a new run from the callback clears failed_ while the
    // list may still be read. pending_ is kept, unlike in endRun(), for hasPendingFiles().
    const QList<FailedFile> failed = failed_;
    if (listener_ != nullptr) listener_->onSoundDownloadFailed(failed);
}

void SoundLibraryDownload::endStalledRun() {
    if (!downloading_) return;
    // Read before stopDownload(), which cancels the transfer and so changes the answer.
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
    // The version and list requests were made with this object as their last argument, and
    // cancelSync() is given the same one; cancelDownload() ends a file transfer.
    client_->cancelSync(this);
    client_->cancelDownload();
}
