// This device's casting as the casting page runs it: the role (general, host or client), the
// address and device list models, the refresh timer, the listeners of the command processing,
// and a client's sync state held until the host's song is loaded. Received transport commands
// go to the owner's callbacks.
#ifndef LUMETTO_CAST_CAST_SESSION_H
#define LUMETTO_CAST_CAST_SESSION_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "cast/cast_manager.h"
#include "cast/cast_models.h"
#include "cast/cast_msg_event.h"

class StaffSetting;

class CastSession : public QObject {
    Q_OBJECT
public:
    // What the session needs from its owner while it runs.
    struct Owner {
        std::function<void(bool)> setSpeakerMute;
        // What a newly connected client is told, as the GUI thread sees it now.
        std::function<CastHostState()> hostState;
        // The staff settings a received setting changes, and their redraw.
        StaffSetting* staffSetting = nullptr;
        std::function<void()> redrawStaff;
        std::function<void(int)> setKeyShift;
    };
    // Received commands, on the GUI thread in arrival order.
    struct Commands {
        std::function<void(int songNo, const QByteArray& title, const QByteArray& composer)> openSong;
        std::function<void(std::unique_ptr<CastSyncRecord>)> syncSong;
        std::function<void()> play;
        std::function<void()> pause;
        std::function<void()> stop;
        std::function<void(int)> tempo;
        std::function<void(const CastSeekRecord&)> seek;
        std::function<void(int)> hostConnected;
        std::function<void()> hostDisconnected;
    };

    explicit CastSession(QObject* parent = nullptr);
    ~CastSession() override;

    // Hooks the session into the cast manager and the command processing and starts the timer.
    void start(Owner owner, Commands commands);
    // Stops every casting thread and unhooks; back in general mode.
    void stop();

    void becomeHost();
    void becomeClient();
    void becomeGeneral();
    void setMyIp(const QString& ipString);
    void setHostMode(int hostType);
    int hostMode() const;
    bool isClient() const;
    // 1 when the listed host was the connected one and is now disconnected, else 0.
    int connectListedHost(int index);
    // Host: closes the connection of the client at ip and refuses it until hosting starts again.
    void dropClient(const QString& ip);
    // Empties the device lists the mode does not show (general: both).
    void clearDeviceLists();
    // Hands the owner's host state to the cast manager.
    void updateHostState();
    // Mode, addresses, device lists and speaker volume.
    QVariantMap driveState() const;

    // The timer's work: the host's state, silent hosts dropped, and the device list model when a
    // list changed.
    void refresh();
    // The open song changed: a host tells new clients at once.
    void onSongChanged();
    // Calls the command callback for a received command.
    void dispatch(Cast_MsgEvent* command);

    IpAddressModel& hostClientModel() { return hostClientModel_; }
    MyIpAddressModel& myIpAddressModel() { return myIpAddressModel_; }

    // A client's state from the host's sync, kept until the host's song is loaded.
    const CastSyncRecord* pendingSync() const { return pendingSync_.get(); }
    void holdSync(std::unique_ptr<CastSyncRecord> record) { pendingSync_ = std::move(record); }
    std::unique_ptr<CastSyncRecord> takePendingSync() { return std::move(pendingSync_); }
    // Into the held sync, if there is one: false when there is none.
    bool holdPlaying(bool playing);
    bool holdSeek(const CastSeekRecord& record);
    void holdTempo(int delta);
    // Client: tells the host which song is loaded (-1 none).
    void reportLoadedSong(int songNo);

protected:
    void customEvent(QEvent* event) override;

private:
    class Listeners;

    Owner owner_;
    Commands commands_;
    std::unique_ptr<Listeners> listeners_;
    std::unique_ptr<CastSyncRecord> pendingSync_;
    QTimer timer_;
    MyIpAddressModel myIpAddressModel_;
    IpAddressModel hostClientModel_;
};

#endif
