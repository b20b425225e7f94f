/*
 * Serves the categories to QML by role: addItem appends, and data() answers a row out of range or
 * an unknown role with an empty QVariant.
 */
#include "library/category_model.h"

int CategoryModel::rowCount(const QModelIndex&) const { return items_.size(); }

QVariant CategoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= items_.size()) return QVariant();
    const CategoryItem& item = items_.at(index.row());
    switch (role) {
        case Fgid: return item.fgid();
        case Fthe: return item.fthe();
        case Ftit1: return item.ftit1();
        default: return QVariant();
    }
}

QHash<int, QByteArray> CategoryModel::roleNames() const { return {{Fgid, "fgid"}, {Fthe, "fthe"}, {Ftit1, "ftit1"}}; }

void CategoryModel::addItem(const CategoryItem& item) {
    // First and last index are equal: one row, inserted at the end.
    beginInsertRows(QModelIndex(), items_.size(), items_.size());
    items_.append(item);
    endInsertRows();
}
