// A list model without rows, published under the name of a list that is not built yet.
#ifndef LUMETTO_SHELL_EMPTY_LIST_MODEL_H
#define LUMETTO_SHELL_EMPTY_LIST_MODEL_H

#include <QAbstractListModel>

class EmptyListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

#endif
