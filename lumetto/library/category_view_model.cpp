/*
 * Holds one category's books for the grid: rows are added singly, read by role, and dropped or
 * read again through model resets.
 */
#include "library/category_view_model.h"

int CategoryViewModel::rowCount(const QModelIndex&) const { return items_.size(); }

QVariant CategoryViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= items_.size()) return QVariant();
    const CategoryViewItem& item = items_.at(index.row());
    switch (role) {
        case Fnum1: return item.fnum1();
        case Ftit1: return item.ftit1();
        case Picture: return item.picture();
        default: return QVariant();
    }
}

QHash<int, QByteArray> CategoryViewModel::roleNames() const {
    // QML delegates read these names; a role added here needs its case in data() too.
    return {{Fnum1, "fnum1"}, {Ftit1, "ftit1"}, {Picture, "picture"}};
}

void CategoryViewModel::addItem(const CategoryViewItem& item) {
    // The new row's index is the old size, so the announcement must come before the append.
    beginInsertRows(QModelIndex(), items_.size(), items_.size());
    items_.append(item);
    endInsertRows();
}

void CategoryViewModel::clear() {
    // A view left holding rows that are gone would read past the list.
    beginResetModel();
    items_.clear();
    endResetModel();
}

void CategoryViewModel::refresh() {
    beginResetModel();
    endResetModel();
}
