// Engine messages and received cast commands, moved onto the GUI thread and dispatched.
#include <QCoreApplication>

#include <atomic>

#include "audio/channel_table.h"
#include "audio/sq_msg_event.h"
#include "cast/cast_msg_event.h"
#include "notarix.h"
#include "shell/pstmgr.h"

namespace {

// The manager that engine messages go to; null before it has started the engine.
std::atomic<PstMgr*> g_engineReceiver{nullptr};

}  // namespace

void PstMgr::setEngineReceiver(bool on) { g_engineReceiver = on ? this : nullptr; }

// On the engine's thread: nothing but a post.
void PstMgr::onEngineMessage(int32_t code, int32_t wParam, int32_t lParam) {
    PstMgr* receiver = g_engineReceiver.load();
    if (receiver == nullptr) return;
    QCoreApplication::postEvent(receiver, new SQ_MsgEvent(code, wParam, lParam));
}

void PstMgr::customEvent(QEvent* event) {
    // Handled in their order once the song's load has ended, as they would be after it.
    if (songLoad_.busy()) {
        if (event->type() == SQ_MsgEvent::kType) {
            const auto* message = static_cast<SQ_MsgEvent*>(event);
            heldEvents_.push_back(std::make_unique<SQ_MsgEvent>(message->code, message->wParam, message->lParam));
        } else if (event->type() == Cast_MsgEvent::kType) {
            auto* command = static_cast<Cast_MsgEvent*>(event);
            auto held = std::make_unique<Cast_MsgEvent>(command->code, command->value, command->text1, command->text2);
            held->reserved = command->reserved;
            held->sync = std::move(command->sync);
            held->seek = std::move(command->seek);
            heldEvents_.push_back(std::move(held));
        }
        return;
    }
    if (event->type() == SQ_MsgEvent::kType) {
        const auto* message = static_cast<SQ_MsgEvent*>(event);
        dispatchEngineMessage(message->code, message->wParam, message->lParam);
    } else if (event->type() == Cast_MsgEvent::kType) {
        dispatchCastCommand(static_cast<Cast_MsgEvent*>(event));
    }
}

void PstMgr::dispatchEngineMessage(int code, int wParam, int lParam) {
    switch (code) {
        case SQ_MSG_CHANNEL_REVERB: onChannelReverbChanged(wParam, lParam); break;
        case SQ_MSG_CHANNEL_PROGRAM: onChannelProgramChanged(wParam, lParam); break;
        case SQ_MSG_CHANNEL_VOLUME: onChannelVolumeChanged(wParam, lParam); break;
        case SQ_MSG_PLAY_POSITION: timeUpdate(wParam, lParam); break;
        case SQ_MSG_SONG_LOADED:
            syncAfterSongLoaded(false);
            reloadChannelInfo();
            setMute(0, false);
            setMute(1, false);
            break;
        case SQ_MSG_PLAYER_STATE:
            // The user's playing is recorded for the practice run from each start; a run that a
            // print paused goes on with the notes its recorder holds.
            if (wParam == SQ_PLAYER_PLAYING) {
                if (!recorderGoesOn_) NX_StartRecording(true, 120);
                recorderGoesOn_ = false;
            }
            break;
        default: break;
    }
}

// Commands posted to the manager go the session's way.
void PstMgr::dispatchCastCommand(Cast_MsgEvent* command) { castSession_.dispatch(command); }

void PstMgr::postHeldEvents() {
    for (std::unique_ptr<QEvent>& event : heldEvents_) QCoreApplication::postEvent(this, event.release());
    heldEvents_.clear();
}
