// The three lists of the instrument picker: families, the instruments of a family (General
// MIDI programs or drum kits) and the sound library's instruments of one such choice.
#ifndef LUMETTO_AUDIO_INSTRUMENT_MODELS_H
#define LUMETTO_AUDIO_INSTRUMENT_MODELS_H

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

class InstrFamilyModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1 };
    explicit InstrFamilyModel(QObject* parent = nullptr);
    void fill();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList names_;
};

class InstrSubFamilyModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1 };
    explicit InstrSubFamilyModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Family 16: the drum kits; 0..15: the family's eight General MIDI programs.
    void fill(int family);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList names_;
};

class InstrNameModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameRole = Qt::UserRole + 1, IdxRole };
    explicit InstrNameModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Rows carry the name and idx = instrument index + 1.
    void fill(int family, int subFamily);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString name;
        int idx;
    };
    std::vector<Row> rows_;
};

#endif
