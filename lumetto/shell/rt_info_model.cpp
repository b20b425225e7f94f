/*
 * Keeps the practice history in a vector of entries, each pairing a result with the path of its
 * track file, and serves it to a view through roles. loadFolder() fills it through addInfo(), and
 * the removal methods delete files on disk along with the rows. An entry's place in the vector is
 * its row, so adding and removing are bracketed by the model's begin and end calls. The selection
 * marks live in the entries and decide what removeSelected() takes.
 */
#include "shell/rt_info_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/rt_info_file.h"

namespace {

// The info file beside a track file: the name's last three characters become "rti".
QString infoFileOf(const QString& trackFile) { return trackFile.left(trackFile.size() - 3) + "rti"; }

}  // namespace

QString RTInfoModel::shownTime(const QString& stored, const QLocale& locale) {
    QDateTime time = QDateTime::fromString(stored, Qt::ISODate);
    if (!time.isValid()) time = QDateTime::fromString(stored, Qt::TextDate);
    if (!time.isValid()) time = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm"));
    return time.isValid() ? locale.toString(time, QLocale::ShortFormat) : stored;
}

int RTInfoModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant RTInfoModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Entry& entry = entries_[static_cast<size_t>(index.row())];
    const RtInfo& info = entry.info;
    switch (role) {
        case ScoreRole: return info.score;
        case MatchRole: return info.matched;
        case PitchRole: return info.wrongPitch;
        case RhythmRole: return info.wrongRhythm;
        case TempoRole: return info.tempo;
        case TempoDeltaRole: return info.tempoDelta;
        case KeyDeltaRole: return info.keyDelta;
        case LevelRole: return info.level;
        case TitleRole: return info.title;
        case ComposerRole: return info.composer;
        case TimeRole: return shownTime(info.time, locale_);
        case ModeRole: return info.mode;
        case PathRole: return entry.trackFile;
        case SelectedRole: return info.selected;
        default: return {};
    }
}

QHash<int, QByteArray> RTInfoModel::roleNames() const {
    return {{ScoreRole, "score"},         {MatchRole, "match"},       {PitchRole, "pitch"},
            {RhythmRole, "rhythm"},       {TempoRole, "tempo"},       {TempoDeltaRole, "tempodelta"},
            {KeyDeltaRole, "keydelta"},   {LevelRole, "level"},       {TitleRole, "title"},
            {ComposerRole, "composer"},   {TimeRole, "time"},         {ModeRole, "mode"},
            {PathRole, "path"},           {SelectedRole, "selected"}};
}

void RTInfoModel::loadFolder(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // One working record for all entries: an info file that cannot be read shows the values of
    // the entry before it.
    RtInfo working;
    // Seen only when the first info file cannot be read: that row then shows tempo 100 and zeros.
    working.tempo = 100;
    for (const QString& name : names) {
        // This test minds case although the sorting does not: "a.RTM" is neither listed nor
        // deleted.
        if (!name.endsWith(QLatin1String("rtm"))) continue;
        const QString trackFile = folder + name;
        const QString infoFile = infoFileOf(trackFile);
        if (QFileInfo(infoFile).isFile()) {
            loadRtInfoFile(infoFile, &working);
            working.total = 0;
            working.selected = false;
            addInfo(working, trackFile);
        } else {
            QFile::remove(trackFile);
        }
    }
}

// Both paths are cleaned before comparing, so "/h/./a.rtm" finds "/h/a.rtm". The pointer leads
// into entries_ and holds only until rows are added or removed.
const RtInfo* RTInfoModel::infoOfTrack(const QString& trackFile) const {
    const QString wanted = QDir::cleanPath(trackFile);
    for (const Entry& entry : entries_)
        if (!entry.trackFile.isEmpty() && QDir::cleanPath(entry.trackFile) == wanted) return &entry.info;
    return nullptr;
}

void RTInfoModel::addInfo(const RtInfo& info, const QString& trackFile) {
    // Taken before the entry is added: with 3 entries the new row is 3, and views must hear of it
    // before entries_ grows.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back({info, trackFile});
    endInsertRows();
}

void RTInfoModel::removeFiles(const Entry& entry) {
    // An entry without a track file has nothing on disk to delete; the callers still drop its row.
    if (entry.trackFile.isEmpty()) return;
    QFile::remove(entry.trackFile);
    // Four characters or fewer leave no base name before ".rtm", so no info file is derived;
    // "a.rtm" has five and takes "a.rti" with it.
    if (entry.trackFile.size() > 4) QFile::remove(infoFileOf(entry.trackFile));
}

void RTInfoModel::removeAll() {
    beginResetModel();
    for (const Entry& entry : entries_) removeFiles(entry);
    entries_.clear();
    endResetModel();
}

void RTInfoModel::removeSelected() {
    beginResetModel();
    // Runs from the end so that an erase moves only rows already checked. With rows 1 and 2 of
    // four marked, erasing 2 moves row 3 down to 2, and row 1 is looked at next. An empty list
    // skips the loop.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (!entries_[i].info.selected) continue;
        removeFiles(entries_[i]);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    endResetModel();
}

void RTInfoModel::switchSelection(int row) {
    if (row < 0 || row >= rowCount()) return;
    RtInfo& info = entries_[static_cast<size_t>(row)].info;
    info.selected = !info.selected;
}

// The reset makes the view read every mark again, which switchSelection() leaves out.
void RTInfoModel::setAllUnselected() {
    beginResetModel();
    for (Entry& entry : entries_) entry.info.selected = false;
    endResetModel();
}
