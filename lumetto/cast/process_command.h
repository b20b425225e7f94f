// Received cast messages, on the GUI thread in arrival order: the device lists, staff settings,
// host mode and the transport commands posted to the manager as Cast_MsgEvent.
#ifndef LUMETTO_CAST_PROCESS_COMMAND_H
#define LUMETTO_CAST_PROCESS_COMMAND_H

#include <QPointer>
#include <QObject>

#include <mutex>
#include <string>
#include <vector>

#include "cast/cast_message.h"

class StaffSetting;

// Devices a list holds at most; announcements of further ones are dropped.
constexpr size_t kMaxCastDevices = 32;

struct CastDeviceRecord {
    std::string name;
    std::string text2;
    std::string ip;
    std::string state;
    bool operator==(const CastDeviceRecord& o) const { return name == o.name && ip == o.ip && state == o.state; }
};

// Where a message came from. Only the connection to the chosen host may command; announcements
// and a host's client connections carry device announcements only.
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
    void updateDeviceList(const CastDeviceInfo& info, bool isHost);
    void applySimpleSetting(const std::string& name, const std::string& value);

    std::vector<CastDeviceRecord> hostList() const;
    std::vector<CastDeviceRecord> clientList() const;
    void clearHostList();
    void clearClientList();

    // This device's own address: a DISCONNECTED for it removes nothing.
    void setOwnAddress(const std::string& ip);

private:
    void post(QEvent* event);
    void applySyncSetting(const CastSyncSetting& setting);

    QPointer<QObject> player_;
    OnCastingListener* casting_ = nullptr;
    OnSettingListener* settings_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<CastDeviceRecord> hosts_;
    std::vector<CastDeviceRecord> clients_;
    std::string ownAddress_;
};

#endif
