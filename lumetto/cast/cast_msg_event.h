// One transport command received by casting, posted from a network thread to the manager.
#ifndef LUMETTO_CAST_CAST_MSG_EVENT_H
#define LUMETTO_CAST_CAST_MSG_EVENT_H

#include <QByteArray>
#include <QEvent>

#include <cstdint>
#include <memory>

struct CastSeekRecord {
    int64_t deviceTime64 = 0;  // the host's cast clock
    int seekPos = -1;          // ms; -1 none
};

struct CastSyncRecord {
    int64_t deviceTime64 = 0;
    int seekPos = -1;
    int tempoDelta = 0;
    bool isPlaying = false;
};

class Cast_MsgEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(6132);
    enum Code { SyncSong = 0, OpenSong = 1, Play = 2, Pause = 3, Stop = 4, Tempo = 5, Seek = 6 };

    Cast_MsgEvent(int p_code, int p_value, QByteArray p_text1 = {}, QByteArray p_text2 = {})
        : QEvent(kType), code(p_code), value(p_value), text1(std::move(p_text1)), text2(std::move(p_text2)) {}
    Cast_MsgEvent(std::unique_ptr<CastSyncRecord> record) : QEvent(kType), code(SyncSong), sync(std::move(record)) {}
    Cast_MsgEvent(std::unique_ptr<CastSeekRecord> record) : QEvent(kType), code(Seek), seek(std::move(record)) {}

    int code;
    int reserved = 0;
    int value = 0;  // song number (open song) or tempo change (tempo)
    std::unique_ptr<CastSyncRecord> sync;
    std::unique_ptr<CastSeekRecord> seek;
    QByteArray text1;  // title (open song)
    QByteArray text2;  // composer or artist (open song)
};

#endif
