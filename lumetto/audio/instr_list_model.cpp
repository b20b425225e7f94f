/*
 * Keeps the mixer's channel rows and tells the views about changes as narrowly as possible.
 * refresh builds new rows from channelTable and the engine's mute states, and hands them to
 * replaceRow, as the setters do with single edits; replaceRow compares old and new and announces
 * just the roles that differ. The setters change the model alone and send nothing to the engine.
 */
#include "audio/instr_list_model.h"

#include "audio/channel_table.h"
#include "sonteq.h"

InstrListModel::InstrListModel(QObject* parent) : QAbstractListModel(parent) {
    // heardState is counted anew at each read, so its notification hangs on the model's own
    // signals. Code that announces its row changes needs no extra emit.
    connect(this, &QAbstractItemModel::modelReset, this, &InstrListModel::heardStateChanged);
    connect(this, &QAbstractItemModel::rowsInserted, this, &InstrListModel::heardStateChanged);
    connect(this, &QAbstractItemModel::dataChanged, this, &InstrListModel::heardStateChanged);
    for (int i = 1; i <= kChannels; ++i) {
        InstrListItem row;
        row.no = i;
        append(row);
    }
}

void InstrListModel::append(const InstrListItem& item) {
    const int at = static_cast<int>(items_.size());
    beginInsertRows(QModelIndex(), at, at);
    items_.push_back(item);
    endInsertRows();
}

void InstrListModel::refresh() {
    std::vector<InstrListItem> rows;
    for (int i = 1; i <= kChannels; ++i) {
        // Rows are numbered 1..16, while the table and the engine count channels from 0: row
        // number 10 reads cell 9.
        const ChannelProgramCell& cell = channelTable[0][static_cast<size_t>(i - 1)];
        InstrListItem row;
        row.no = i;
        // Trimming turns a name of blanks into an empty one, which heardState then leaves out.
        row.name = cell.name.trimmed();
        row.volume = cell.volume;
        row.reverb = cell.reverb;
        // The sense is reversed here: the engine's 0 (not muted) becomes true (heard).
        row.muteState = SQ_GetChannelMute(i - 1, 0) == 0;
        rows.push_back(row);
    }
    // The same rows: only the changed ones are announced, so the views keep their delegates (a
    // knob being dragged survives the engine's answer).
    if (rows.size() == items_.size()) {
        for (size_t i = 0; i < rows.size(); ++i) replaceRow(static_cast<int>(i), rows[i]);
        return;
    }
    beginResetModel();
    items_.clear();
    endResetModel();
    for (const InstrListItem& row : rows) append(row);
}

// The row number is not checked here; callers have to pass one within items_.
void InstrListModel::replaceRow(int row, const InstrListItem& item) {
    InstrListItem& held = items_[static_cast<size_t>(row)];
    QVector<int> roles;
    if (held.no != item.no) roles << NoRole;
    if (held.name != item.name) roles << NameRole;
    if (held.volume != item.volume) roles << VolumeRole;
    if (held.reverb != item.reverb) roles << ReverbRole;
    if (held.muteState != item.muteState) roles << MuteStateRole;
    if (roles.isEmpty()) return;
    // Stored before the signal, because views read the new values through data while it is being
    // delivered.
    held = item;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

void InstrListModel::setMuteState(int row, bool state) {
    if (row < 0 || row >= static_cast<int>(items_.size())) return;
    // The edit goes into a copy, since replaceRow finds the changed roles by comparing it with the
    // held row.
    InstrListItem changed = items_[static_cast<size_t>(row)];
    changed.muteState = state;
    replaceRow(row, changed);
}

void InstrListModel::setAllMuteState(bool state) {
    // Each row that changes sends its own dataChanged, and with it a heardStateChanged; rows
    // already in that state send nothing.
    for (int row = 0; row < static_cast<int>(items_.size()); ++row) setMuteState(row, state);
}

void InstrListModel::setVolume(int row, int value) {
    if (row < 0 || row >= static_cast<int>(items_.size())) return;
    InstrListItem changed = items_[static_cast<size_t>(row)];
    changed.volume = value;
    replaceRow(row, changed);
}

// The pointer leads into items_, so it must not be kept across a call that adds or clears rows.
const InstrListItem* InstrListModel::item(int row) const {
    if (row < 0 || row >= static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<size_t>(row)];
}

int InstrListModel::heardState() const {
    int named = 0, heard = 0;
    for (const InstrListItem& row : items_) {
        if (row.name.isEmpty()) continue;
        ++named;
        if (row.muteState) ++heard;
    }
    // Tested first so that a list without named rows gives Unchecked, although 0 heard equals 0
    // named. With 5 named rows, 3 heard give PartiallyChecked and 5 give Checked.
    if (heard == 0) return Qt::Unchecked;
    return heard == named ? Qt::Checked : Qt::PartiallyChecked;
}

int InstrListModel::volume(int row) const { return item(row) != nullptr ? item(row)->volume : 0; }
int InstrListModel::reverb(int row) const { return item(row) != nullptr ? item(row)->reverb : 0; }

int InstrListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant InstrListModel::data(const QModelIndex& index, int role) const {
    const InstrListItem* row = item(index.row());
    if (row == nullptr) return {};
    switch (role) {
        case NoRole: return row->no;
        case NameRole: return row->name;
        case VolumeRole: return row->volume;
        case ReverbRole: return row->reverb;
        case MuteStateRole: return row->muteState;
        default: return {};
    }
}

QHash<int, QByteArray> InstrListModel::roleNames() const {
    return {{NoRole, "no"}, {NameRole, "name"}, {VolumeRole, "volume"}, {ReverbRole, "reverb"},
            {MuteStateRole, "muteState"}};
}
