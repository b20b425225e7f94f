/*
 * Feeds two flat, read-only Qt lists: the machine's own addresses, and the devices found by
 * casting. Rows are replaced as a whole between beginResetModel and endResetModel, so attached
 * views forget their old indexes and read everything again through the roles.
 */
#include "cast/cast_models.h"

#include <QNetworkInterface>

#include "cast/cast_discovery.h"

namespace {
// Starts above Qt::UserRole to stay clear of Qt's own roles; both models share the name role.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kIpRole = Qt::UserRole + 2;
constexpr int kServerRole = Qt::UserRole + 3;
constexpr int kConnectRole = Qt::UserRole + 4;
}  // namespace

MyIpAddressModel::MyIpAddressModel(QObject* parent)
    : QAbstractListModel(parent), addresses_(ownAddressesFrom(QNetworkInterface::allAddresses())) {}

void MyIpAddressModel::setAddresses(const QStringList& addresses) {
    beginResetModel();
    addresses_ = addresses;
    endResetModel();
}

int MyIpAddressModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(addresses_.size());
}

QVariant MyIpAddressModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= addresses_.size() || role != kNameRole) return QVariant();
    return addresses_.at(index.row());
}

QHash<int, QByteArray> MyIpAddressModel::roleNames() const { return {{kNameRole, "name"}}; }

void IpAddressModel::rebuild(const std::vector<CastDeviceRecord>& devices, bool hostView,
                             const std::string& connectedHost) {
    beginResetModel();
    entries_.clear();
    for (const CastDeviceRecord& device : devices) {
        // In a host's view each row has pserver set and pconnect clear. In a client's view pserver
        // is clear, and pconnect is set where the device's address equals connectedHost.
        entries_.push_back({QString::fromStdString(device.name), QString::fromStdString(device.ip), hostView,
                            !hostView && device.ip == connectedHost});
    }
    endResetModel();
}

int IpAddressModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant IpAddressModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= entries_.size()) return QVariant();
    const Entry& entry = entries_[static_cast<size_t>(index.row())];
    switch (role) {
        case kNameRole: return entry.name;
        case kIpRole: return entry.ip;
        case kServerRole: return entry.pserver;
        case kConnectRole: return entry.pconnect;
        default: return QVariant();
    }
}

QHash<int, QByteArray> IpAddressModel::roleNames() const {
    return {{kNameRole, "name"}, {kIpRole, "ip"}, {kServerRole, "pserver"}, {kConnectRole, "pconnect"}};
}
