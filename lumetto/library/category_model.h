// The categories of the start-up theme ("categoryListModel"), as QML roles 257 to 259.
#ifndef LUMETTO_LIBRARY_CATEGORY_MODEL_H
#define LUMETTO_LIBRARY_CATEGORY_MODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <utility>

class CategoryItem {
public:
    CategoryItem(QString fgid, QString fthe, QString ftit1)
        : fgid_(std::move(fgid)), fthe_(std::move(fthe)), ftit1_(std::move(ftit1)) {}
    QString fgid() const { return fgid_; }    // group identifier
    QString fthe() const { return fthe_; }    // theme code
    QString ftit1() const { return ftit1_; }  // name

private:
    QString fgid_, fthe_, ftit1_;
};

class CategoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Fgid = Qt::UserRole + 1, Fthe, Ftit1 };

    explicit CategoryModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends a copy, announcing the new row.
    void addItem(const CategoryItem& item);

private:
    QList<CategoryItem> items_;
};

#endif
