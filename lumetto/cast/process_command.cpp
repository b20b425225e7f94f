/*
 * Turns received cast messages into changes on this device. A device announcement updates the host
 * or client list; anything else is a command and is carried out only when its origin is the chosen
 * host. Transport commands are posted as events to the player object, while connection changes,
 * host mode and settings go straight to the registered listeners. The mutex guards the lists, the
 * two addresses and the clock, but not the listener pointers. Messages that arrive before the
 * listeners are registered are dropped uncounted.
 */
#include "cast/process_command.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "cast/cast_clock.h"
#include "cast/cast_drops.h"
#include "cast/cast_msg_event.h"
#include "views/staff_setting.h"

namespace {

// A received step count is at most this long.
constexpr int kMaxOctaveSteps = 8;
constexpr const char* kDisconnected = "DISCONNECTED";

// Counts a message whose reader refused it; true when it was read.
template <typename T>
bool readOrCount(const std::optional<T>& read) {
    if (!read) countDroppedCastMessage("a member of the wrong type or out of range");
    return read.has_value();
}

// Leading digits as a C integer conversion does, 0 when none, held within int.
int integerValue(const std::string& text) {
    errno = 0;
    // Text beyond long long comes back as its nearest limit, and the clamp then brings it to int:
    // "12abc" gives 12, "99999999999" gives 2147483647.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A C floating-point conversion to single precision, then truncated toward zero.
int numberValue(const std::string& text) {
    const float v = std::strtof(text.c_str(), nullptr);
    // strtof also reads "nan", the one value unequal to itself, which has no int to become.
    if (!(v == v)) return 0;
    // The largest float below 2^31: the next one up no longer fits an int and casting it would be
    // undefined. "inf" ends here as well.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(v);
}

// What a host may set: each value is held to the range the pages offer (or, for what no page
// shows, the range the score engine knows) before it is used or kept. Octaves step and stop at
// the engine's refusal; colours take any value; the key shift is held by the manager.
struct SettingRange {
    // Compared exactly, so the trailing blank of "mLyricSize " counts.
    const char* name;
    int low;
    int high;
};
constexpr SettingRange kSettingRanges[] = {
    {"mMelody1", 0, 1},
    {"mMelody2", -1, 5},  // the second melody part, -1 none (the message sends one more)
    {"mPartNoType", 1, 2},
    {"mStaffStyle", 0, 1},
    {"mCodeSize", 0, StaffSetting::kMaxTextSize},
    {"mLyricSize ", 0, StaffSetting::kMaxTextSize},
    {"mCapo", 0, StaffSetting::kMaxCapo},
    {"mTopSaxophone", 0, StaffSetting::kMaxSaxophone},
    {"mBottomSaxophone", 0, StaffSetting::kMaxSaxophone},
};

// The value held to the range of that setting; unlisted names keep it.
int held(const std::string& name, long long value) {
    for (const SettingRange& range : kSettingRanges)
        if (name == range.name) return static_cast<int>(std::clamp<long long>(value, range.low, range.high));
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Steps an octave transposition towards target, stopping at the first refused step.
template <typename Step, typename Read>
void stepTowards(int target, Step step, Read read) {
    // Widened first, because target can be any int and the difference could overflow one. Going
    // from 1 to -2 gives -3, so three steps down; a target 20 away is left short after eight.
    const long long diff = static_cast<long long>(target) - read();
    const bool up = diff > 0;
    const long long steps = std::min<long long>(diff < 0 ? -diff : diff, kMaxOctaveSteps);
    for (long long i = 0; i < steps; ++i) {
        const int before = read();
        step(up);
        // An unchanged value is how a refusal shows; without this check the remaining steps would
        // be tried in vain.
        if (read() == before) return;
    }
}

}  // namespace

ProcessCommand* ProcessCommand::instance() {
    // Created on first use and never deleted, so it is still there while other static objects are
    // destroyed at exit.
    static ProcessCommand* processor = new ProcessCommand;
    return processor;
}

// The listeners are not owned and have to be unregistered before they are destroyed; player_ is a
// QPointer and turns null by itself. All three are set without the lock, so this belongs on the
// thread that receives the messages.
void ProcessCommand::registerListeners(QObject* player, OnCastingListener* casting, OnSettingListener* settings) {
    player_ = player;
    casting_ = casting;
    settings_ = settings;
}

void ProcessCommand::setOwnAddress(const std::string& ip) {
    std::lock_guard<std::mutex> lock(mutex_);
    ownAddress_ = ip;
}

// This address protects a host twice: expireDevices passes it to the expiry, and heardDevice
// ignores an announcement that this host is gone.
void ProcessCommand::setConnectedHost(const std::string& ip) {
    std::lock_guard<std::mutex> lock(mutex_);
    connectedHost_ = ip;
}

// nowMs_ is never left empty, so it is called unchecked. It runs with the mutex held and must not
// call back into a method that locks it.
void ProcessCommand::setClock(std::function<int64_t()> nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    nowMs_ = nowMs ? std::move(nowMs) : castSteadyMs;
}

// Takes ownership of the event: Qt deletes it after delivery, and without a player it is deleted
// here.
void ProcessCommand::post(QEvent* event) {
    if (player_ == nullptr) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(player_, event);
}

void ProcessCommand::onCommandReceive(const std::string& text, const std::string& source, CastOrigin origin) {
    // The branches below use casting_ and settings_ unchecked and rely on this test.
    if (text.empty() || player_ == nullptr || casting_ == nullptr || settings_ == nullptr) return;
    Json::Value body;
    const std::string type = parseCastMessage(text, &body);
    if (type.empty()) {
        countDroppedCastMessage("malformed");
        return;
    }
    // Handled before the origin test, because announcements are accepted from every origin.
    if (type == castmsg::kDeviceInfo) {
        auto info = readDeviceInfo(body);
        if (!readOrCount(info)) return;
        if (!source.empty()) info->ip = source;
        heardDevice(*info, origin);
        return;
    }
    if (origin != CastOrigin::ChosenHost) {
        countDroppedCastMessage("a command from a peer that is not the chosen host");
        return;
    }
    // These two calls are made at once, not posted, so they can overtake transport events still
    // waiting in the player's queue.
    if (type == castmsg::kConnection) {
        const auto connect = readConnection(body);
        if (!readOrCount(connect)) return;
        if (*connect)
            casting_->onHostConnected(0);
        else
            casting_->onHostDisconnected();
    } else if (type == castmsg::kOpenMidi) {
        const auto open = readOpenMidi(body);
        if (!readOrCount(open)) return;
        post(new Cast_MsgEvent(Cast_MsgEvent::OpenSong, open->songNo, QByteArray::fromStdString(open->title),
                               QByteArray::fromStdString(open->composer)));
    } else if (type == castmsg::kSyncMidi) {
        const auto sync = readSyncMidi(body, castClockNow());
        if (!readOrCount(sync)) return;
        auto record = std::make_unique<CastSyncRecord>();
        record->deviceTime64 = sync->deviceTime64;
        record->seekPos = sync->seekPos;
        record->tempoDelta = sync->tempoDelta;
        record->isPlaying = sync->isPlaying;
        // The type of the record selects the kind of event, so none is passed.
        post(new Cast_MsgEvent(std::move(record)));
    } else if (type == castmsg::kPlay) {
        const auto play = readPlay(body);
        if (!readOrCount(play)) return;
        if (play->isPause) {
            post(new Cast_MsgEvent(Cast_MsgEvent::Pause, 0));
        } else {
            auto record = std::make_unique<CastSeekRecord>();
            record->deviceTime64 = play->deviceTime64;
            record->seekPos = play->seekPos;
            // The seek goes first: posted events of equal priority arrive in order, so the player
            // knows its position before it is told to play.
            post(new Cast_MsgEvent(std::move(record)));
            post(new Cast_MsgEvent(Cast_MsgEvent::Play, 0));
        }
    } else if (type == castmsg::kStop) {
        post(new Cast_MsgEvent(Cast_MsgEvent::Stop, 0));
    } else if (type == castmsg::kHostMode) {
        const auto mode = readHostMode(body);
        if (!readOrCount(mode)) return;
        settings_->setCastHostMode(*mode);
    } else if (type == castmsg::kSeek) {
        const auto seek = readSeek(body);
        if (!readOrCount(seek)) return;
        auto record = std::make_unique<CastSeekRecord>();
        record->deviceTime64 = seek->deviceTime64;
        record->seekPos = seek->seekPos;
        post(new Cast_MsgEvent(std::move(record)));
    } else if (type == castmsg::kTempo) {
        const auto delta = readTempo(body);
        if (!readOrCount(delta)) return;
        post(new Cast_MsgEvent(Cast_MsgEvent::Tempo, *delta));
    } else if (type == castmsg::kSyncSetting) {
        const auto setting = readSyncSetting(body);
        if (!readOrCount(setting)) return;
        applySyncSetting(*setting);
    } else if (type == castmsg::kSimpleSetting) {
        const auto setting = readSimpleSetting(body);
        if (!readOrCount(setting)) return;
        applySimpleSetting(setting->first, setting->second);
    }
}

// Relies on onCommandReceive having checked settings_. The staff is redrawn once, after all the
// values are set.
void ProcessCommand::applySyncSetting(const CastSyncSetting& setting) {
    StaffSetting& staff = settings_->castStaffSetting();
    staff.setLyricColor(static_cast<uint32_t>(swapRedBlue(setting.lyricColor)));
    staff.setTickColor(static_cast<uint32_t>(swapRedBlue(setting.tickColor)));
    // melody2 is used as it was read, while applySimpleSetting takes one off the value it gets for
    // "mMelody2".
    staff.setMelodyParts(held("mMelody1", setting.melody1), held("mMelody2", setting.melody2), true);
    settings_->redrawCastStaff();
}

// Anyone on the network can send a datagram with any source address, so an announcement that a
// device is gone is believed only once that device has fallen quiet: a stranger cannot make a
// host that still announces leave. A connection's peer is only what the connection shows, and
// leaves with it.
void ProcessCommand::heardDevice(const CastDeviceInfo& info, CastOrigin origin) {
    const bool gone = info.state == kDisconnected;
    bool changed = false;
    bool hosts = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t now = nowMs_();
        // A device that says it is gone over a connection is still heard, with "-" as its state;
        // its removal is left to updateDeviceList.
        const CastDeviceRecord record{info.name, std::string(), info.ip, gone ? std::string("-") : info.state, now};
        switch (origin) {
            case CastOrigin::Announcement:
                // Hosts announce themselves; a client is known by its connection alone.
                if (!info.isHost) return;
                // A departure has three outcomes: for this device's own address nothing is removed
                // but a change is still reported, for the connected host it is ignored, and for
                // another host removeQuiet decides.
                if (!gone)
                    changed = hosts_.hear(record, now);
                else if (info.ip == ownAddress_)
                    changed = true;
                else if (info.ip != connectedHost_)
                    changed = hosts_.removeQuiet(info.ip, now);
                break;
            case CastOrigin::ClientConnection:
                // Sends the report below to the client list's listener, whatever role the message
                // claims.
                hosts = false;
                changed = clients_.hear(record, now);
                break;
            case CastOrigin::ChosenHost:
                changed = hosts_.hear(record, now);
                break;
        }
    }
    if (changed) listChanged(hosts);
}

// Unlike heardDevice, this believes a departure without waiting for the device to fall quiet, so
// it is meant for callers that know the connection has ended.
void ProcessCommand::updateDeviceList(const CastDeviceInfo& info, bool isHost) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CastDeviceList& list = isHost ? hosts_ : clients_;
        if (info.state != kDisconnected)
            changed = list.hear({info.name, std::string(), info.ip, info.state, 0}, nowMs_());
        else
            changed = info.ip == ownAddress_ || list.remove(info.ip);
    }
    if (changed) listChanged(isHost);
}

// Nothing here runs on a timer: a caller has to ask regularly. Clients are left out, as they go
// with their connections.
void ProcessCommand::expireDevices() {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed = hosts_.expire(nowMs_(), connectedHost_);
    }
    if (changed) listChanged(true);
}

// Call it with the mutex released: the mutex is not recursive, and a listener that reads
// hostList() or clientList() in its callback would block on itself.
void ProcessCommand::listChanged(bool hosts) {
    if (casting_ == nullptr) return;
    if (hosts)
        casting_->onHostListChanged();
    else
        casting_->onClientListChanged();
}

void ProcessCommand::applySimpleSetting(const std::string& name, const std::string& value) {
    // Callers can come here directly, without the check in onCommandReceive.
    if (settings_ == nullptr) return;
    StaffSetting& staff = settings_->castStaffSetting();
    const int integer = integerValue(value);
    // For a name outside the range table this is just the integer itself.
    const int choice = held(name, integer);
    if (name == "mMelody1") {
        staff.setMelodyParts(choice, staff.melody2(), true);
    } else if (name == "mMelody2") {
        // The message counts from 0 for none: 0 becomes -1, 3 becomes 2, and 9 becomes 8 and is
        // held to 5. Subtracting in long long keeps the smallest int from overflowing.
        staff.setMelodyParts(staff.melody1(), held(name, static_cast<long long>(integer) - 1), true);
    } else if (name == "mPartNoType") {
        staff.setPartNoType(choice);
    } else if (name == "mStaffStyle") {
        staff.setStaffStyle(choice);
    } else if (name == "mLyricColor") {
        staff.setLyricColor(static_cast<uint32_t>(swapRedBlue(integer)));
    } else if (name == "mTickColor") {
        staff.setTickColor(static_cast<uint32_t>(swapRedBlue(integer)));
    } else if (name == "mCodeSize") {
        // Sizes may come with a fraction, which is cut off before the range applies: "14.8" counts
        // as 14.
        staff.setCodeSize(held(name, numberValue(value)));
    } else if (name == "mLyricSize ") {
        staff.setLyricSize(held(name, numberValue(value)));
    } else if (name == "mCapo") {
        staff.setCapo(choice);
    } else if (name == "mTopOctave") {
        // The value is the octave to reach, not a number of steps: from 1, a value of 3 steps up
        // twice.
        stepTowards(integer, [&](bool up) { staff.stepTopOctave(up); }, [&] { return staff.topOctave(); });
    } else if (name == "mBottomOctave") {
        stepTowards(integer, [&](bool up) { staff.stepBottomOctave(up); }, [&] { return staff.bottomOctave(); });
    } else if (name == "mTopSaxophone") {
        staff.setTopSaxophone(choice, false);
    } else if (name == "mBottomSaxophone") {
        staff.setBottomSaxophone(choice, false);
    } else if (name == "mUse8va8vbSign") {
        staff.setUse8va8vbSign(integer == 1);
    } else if (name == "mKeyShift") {
        // Passed on unclamped, and without the staff redraw below.
        settings_->setCastKeyShift(integer);
        return;
    } else {
        // "mAudioVolume", "mMelodyVolume" change nothing here; the rest and unknown names too.
        return;
    }
    settings_->redrawCastStaff();
}

// Returns a copy, so the caller can walk it without the lock while messages go on changing the
// list.
std::vector<CastDeviceRecord> ProcessCommand::hostList() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hosts_.records();
}

std::vector<CastDeviceRecord> ProcessCommand::clientList() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_.records();
}

// Reports no change to the listener; a caller that shows the list has to update its view itself.
void ProcessCommand::clearHostList() {
    std::lock_guard<std::mutex> lock(mutex_);
    hosts_.clear();
}

void ProcessCommand::clearClientList() {
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.clear();
}
