/*
 * Offers a chosen subset of an effect's engine programs as list rows. setFxType must run before
 * refresh, which takes both the effect and the allowed numbers from it; both add to what is
 * already there.
 */
#include "audio/preset_name_model.h"

#include "sonteq.h"

namespace {
constexpr int kFirstRole = Qt::UserRole + 1;
}

// The first four numbers belong to effect 0, the last three to effect 2.
PresetNameModel::PresetNameModel(QObject* parent) : QAbstractListModel(parent), offered_{0, 1, 8, 15, 5, 7, 9} {}

PresetNameModel::~PresetNameModel() { qDeleteAll(rows_); }

int PresetNameModel::rowCount(const QModelIndex&) const { return rows_.size(); }

QVariant PresetNameModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= rows_.size()) return QVariant();
    const PresetNameRow* row = rows_[index.row()];
    if (role == kFirstRole) return row->name;
    if (role == kFirstRole + 1) return row->idx;
    return QVariant();
}

QHash<int, QByteArray> PresetNameModel::roleNames() const { return {{kFirstRole, "name"}, {kFirstRole + 1, "idx"}}; }

void PresetNameModel::setFxType(int effect) {
    effect_ = effect;
    if (effect == 0) programs_ << offered_[0] << offered_[1] << offered_[2] << offered_[3];
    else if (effect == 2) programs_ << offered_[4] << offered_[5] << offered_[6];
}

void PresetNameModel::refresh() {
    const int count = SQ_FxGetNumPrograms(effect_);
    for (int p = 0; p < count; ++p) {
        // Rows follow the engine's numbering and stop at its count: with 10 programs, effect 0
        // gets 0, 1 and 8 but not 15.
        if (!programs_.contains(p)) continue;
        const char16_t* name = SQ_FxGetProgramName(effect_, p);
        appendRow({name == nullptr ? QString() : QString::fromUtf16(name), 0});
    }
}

void PresetNameModel::appendRow(const PresetNameRow& row) {
    // Views must be told the new row's position before the list grows. The row is a heap copy that
    // the destructor frees.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size());
    rows_.append(new PresetNameRow(row));
    endInsertRows();
}
