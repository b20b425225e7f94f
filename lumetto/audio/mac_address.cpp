/*
 * Walks the interfaces in the order Qt lists them and stops at the first non-loopback one.
 */
#include "audio/mac_address.h"

#include <QNetworkInterface>

QString macAddress() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack)) return interface.hardwareAddress();
    }
    return QString();
}
