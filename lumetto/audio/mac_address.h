#ifndef LUMETTO_AUDIO_MAC_ADDRESS_H
#define LUMETTO_AUDIO_MAC_ADDRESS_H

#include <QString>

// The hardware address of the first network interface that is not a loopback, else "".
QString macAddress();

#endif
