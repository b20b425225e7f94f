// Casting tests open real sockets: only inside the namespace the ctest wrapper makes.
#ifndef LUMETTO_TESTS_CAST_NAMESPACE_H
#define LUMETTO_TESTS_CAST_NAMESPACE_H

#include <QNetworkInterface>

// True when run by the wrapper and the only interface is the loopback one.
inline bool inCastNamespace() {
    if (qgetenv("CAST_NETNS") != "1") return false;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack)) return false;
    return true;
}

#endif
