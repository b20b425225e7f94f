// The books of one category ("categoryViewModel"), as QML roles 257 to 259.
#ifndef LUMETTO_LIBRARY_CATEGORY_VIEW_MODEL_H
#define LUMETTO_LIBRARY_CATEGORY_VIEW_MODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <utility>

class CategoryViewItem {
public:
    CategoryViewItem(QString fnum1, QString ftit1, QString picture)
        : fnum1_(std::move(fnum1)), ftit1_(std::move(ftit1)), picture_(std::move(picture)) {}
    QString fnum1() const { return fnum1_; }  // book number, the songs' f_ref1
    QString ftit1() const { return ftit1_; }  // name
    QString picture() const { return picture_; }

private:
    QString fnum1_, ftit1_, picture_;
};

class CategoryViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { Fnum1 = Qt::UserRole + 1, Ftit1, Picture };

    explicit CategoryViewModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends a copy, announcing the new row.
    void addItem(const CategoryViewItem& item);
    // Empties the list; views hear of it.
    void clear();
    // Views drop and re-read every row.
    void refresh();

private:
    QList<CategoryViewItem> items_;
};

#endif
