// The casting page's lists: the own addresses and the discovered devices.
#ifndef LUMETTO_CAST_CAST_MODELS_H
#define LUMETTO_CAST_CAST_MODELS_H

#include <QAbstractListModel>
#include <QStringList>

#include <string>
#include <vector>

#include "cast/process_command.h"

class MyIpAddressModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Filled from the machine's interfaces once.
    explicit MyIpAddressModel(QObject* parent = nullptr);
    void setAddresses(const QStringList& addresses);
    QStringList addresses() const { return addresses_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList addresses_;
};

class IpAddressModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString ip;
        bool pserver = false;
        bool pconnect = false;
    };
    using QAbstractListModel::QAbstractListModel;
    // hostView: the list of a host (its clients); otherwise a client's hosts, the one at
    // connectedHost marked.
    void rebuild(const std::vector<CastDeviceRecord>& devices, bool hostView, const std::string& connectedHost);
    const std::vector<Entry>& entries() const { return entries_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Entry> entries_;
};

#endif
