/*
 * Serves a flat list of names and check marks to a view. setItems replaces the contents, and data
 * answers by role for each row.
 */
#include "views/midi_in_model.h"

// A valid parent is a row, and rows of a flat list have no children.
int MidiInModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : items_.size(); }

QVariant MidiInModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= items_.size()) return {};
    const MidiInItem& item = items_.at(index.row());
    if (role == NameRole) return item.name;
    if (role == CheckStateRole) return item.checked;
    return {};
}

QHash<int, QByteArray> MidiInModel::roleNames() const { return {{NameRole, "name"}, {CheckStateRole, "checkState"}}; }

void MidiInModel::setItems(const QString* names, const bool* checked, int count) {
    // The reset announces an empty list first; each row then follows with its own insert signal,
    // placed at the current end.
    beginResetModel();
    items_.clear();
    endResetModel();
    for (int i = 0; i < count; ++i) {
        const int row = items_.size();
        beginInsertRows(QModelIndex(), row, row);
        items_.append({names[i], checked[i], QString()});
        endInsertRows();
    }
}

bool MidiInModel::hasCheckedItem() const {
    for (const MidiInItem& item : items_)
        if (item.checked) return true;
    return false;
}
