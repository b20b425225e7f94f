// Received cast messages, on the GUI thread in arrival order: the device lists, staff settings,
// host mode and the transport commands posted to the manager as Cast_MsgEvent.
#ifndef LUMETTO_CAST_PROCESS_COMMAND_H
#define LUMETTO_CAST_PROCESS_COMMAND_H

#include <QPointer>
#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cast/cast_device_list.h"
#include "cast/cast_frame.h"
#include "cast/cast_message.h"

class StaffSetting;

// Where a message came from. Only the connection to the chosen host may command; announcements
// and a host's client connections carry device announcements only. A device is listed by the
// role the origin shows: a client connection's peer is a client, whatever it claims.
enum class CastOrigin { Announcement, ClientConnection, ChosenHost };

class ProcessCommand {
public:
    class OnCastingListener {
    public:
        virtual ~OnCastingListener() = default;
        virtual void onHostListChanged() = 0;
        virtual void onClientListChanged() = 0;
        virtual void onHostConnected(int) = 0;
        virtual void onHostDisconnected() = 0;
    };
    // The settings side a received setting changes.
    class OnSettingListener {
    public:
        virtual ~OnSettingListener() = default;
        virtual StaffSetting& castStaffSetting() = 0;
        virtual void redrawCastStaff() = 0;
        virtual void setCastKeyShift(int shift) = 0;
        virtual void setCastHostMode(int mode) = 0;
    };

    static ProcessCommand* instance();

    // player receives the posted Cast_MsgEvent events.
    void registerListeners(QObject* player, OnCastingListener* casting, OnSettingListener* settings);
    void unregisterListeners() { registerListeners(nullptr, nullptr, nullptr); }

    // source, when not empty, replaces the ip of a DeviceInfo.
    void onCommandReceive(const std::string& text, const std::string& source,
                          CastOrigin origin = CastOrigin::ChosenHost);
    // Lists the device, or with state "DISCONNECTED" removes it at once (a connection's end).
    void updateDeviceList(const CastDeviceInfo& info, bool isHost);
    // Drops the hosts not heard within the expiry but the connected one.
    void expireDevices();
    void applySimpleSetting(const std::string& name, const std::string& value);

    std::vector<CastDeviceRecord> hostList() const;
    std::vector<CastDeviceRecord> clientList() const;
    void clearHostList();
    void clearClientList();

    // This device's own address: a DISCONNECTED for it removes nothing.
    void setOwnAddress(const std::string& ip);
    // The host this client is connected to: it stays listed while connected.
    void setConnectedHost(const std::string& ip);
    // The clock devices are heard on, in ms (tests move it by hand); none: the steady clock.
    void setClock(std::function<int64_t()> nowMs);

private:
    // A DeviceInfo as its origin shows the device.
    void heardDevice(const CastDeviceInfo& info, CastOrigin origin);
    void listChanged(bool hosts);
    void post(QEvent* event);
    void applySyncSetting(const CastSyncSetting& setting);

    QPointer<QObject> player_;
    OnCastingListener* casting_ = nullptr;
    OnSettingListener* settings_ = nullptr;
    mutable std::mutex mutex_;
    CastDeviceList hosts_{true};
    // Clients leave with their connections.
    CastDeviceList clients_{false};
    std::string ownAddress_;
    std::string connectedHost_;
    std::function<int64_t()> nowMs_ = castSteadyMs;
};

#endif
