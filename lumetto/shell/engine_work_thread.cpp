#include "shell/engine_work_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>

#include <QPointer>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/quit_request.h"
#include "views/piano.h"

namespace {

// The user's input is dropped while the work runs, as it would touch the engines it holds; a close
// goes through (Qt counts the window manager's close among the input it can hold back).
// Keys from a MIDI keyboard are held and handed on in their order once the work ends.
class InputHold : public QObject {
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHold() override {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [receiver, event] : heldKeys_)
            if (receiver != nullptr) QCoreApplication::postEvent(receiver, event.release());
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Other events share the keys' type number: the key is told by its class.
        if (const auto* key = event->type() == SQ_NOTE_ON_OFF::kType ? dynamic_cast<const SQ_NOTE_ON_OFF*>(event) : nullptr) {
            heldKeys_.emplace_back(receiver, std::make_unique<SQ_NOTE_ON_OFF>(key->m_onOff, key->m_note, key->m_velocity));
            return true;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
            case QEvent::HoverLeave:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<SQ_NOTE_ON_OFF>>> heldKeys_;
};

}  // namespace

struct EngineWorkThread::Shared {
    std::mutex mutex;
    QEventLoop* waiter = nullptr;
    bool done = false;
};

EngineWorkThread::~EngineWorkThread() { finish(); }

bool EngineWorkThread::run(std::function<void()> work) {
    // The engines are the earlier work's until it ends; after a quit nothing more starts.
    if (running() || (quit_ != nullptr && quit_->asked())) return false;
    finish();
    auto shared = std::make_shared<Shared>();
    shared_ = shared;
    QEventLoop loop;
    shared->waiter = &loop;
    thread_ = std::thread([shared, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        if (shared->waiter != nullptr) QMetaObject::invokeMethod(shared->waiter, "quit", Qt::QueuedConnection);
    });
    // A quit asked before, or while the work runs, ends the loop: QCoreApplication::exit ends every loop.
    {
        const InputHold hold;
        waiting_ = true;
        loop.exec();
        waiting_ = false;
    }
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->waiter = nullptr;
        if (!shared->done) return false;
    }
    thread_.join();
    return true;
}

bool EngineWorkThread::running() const {
    if (!thread_.joinable()) return false;
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->done;
}

void EngineWorkThread::finish() {
    if (thread_.joinable()) thread_.join();
}
