// One sound-engine message, posted from the engine's thread to the manager.
#ifndef LUMETTO_AUDIO_SQ_MSG_EVENT_H
#define LUMETTO_AUDIO_SQ_MSG_EVENT_H

#include <QEvent>

class SQ_MsgEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(6131);
    SQ_MsgEvent(int p_code, int p_wParam, int p_lParam)
        : QEvent(kType), code(p_code), lParam(p_lParam), wParam(p_wParam) {}

    int code;
    int lParam;
    int wParam;
};

#endif
