// Keeps the settings file in step with the settings: a change is written once its burst of
// changes (a slider drag, a held key) pauses, so that a drag costs one write, not one a step.
#ifndef LUMETTO_SHELL_SETTINGS_KEEPER_H
#define LUMETTO_SHELL_SETTINGS_KEEPER_H

#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <functional>

class SettingsKeeper : public QObject {
    Q_OBJECT
public:
    // `current` gives the file's object as the settings stand; `write` replaces the file by it
    // and says whether that worked. The object given is taken as already on disk.
    using Current = std::function<QJsonObject()>;
    using Write = std::function<bool(const QJsonObject&)>;
    static constexpr int kPauseMs = 500;
    SettingsKeeper(Current current, Write write, QJsonObject written, int pauseMs = kPauseMs,
                   QObject* parent = nullptr);

    // Looks for a change; each one starts the pause again.
    void check();
    // Writes now when the settings differ from what was last written or tried.
    void flush();
    // A change is waiting for its burst to pause.
    bool pending() const;
    // Writes made (tried) so far.
    int writes() const { return writes_; }

private:
    Current current_;
    Write write_;
    QJsonObject written_;  // last written or tried: a failed write is tried again only on a change
    QJsonObject seen_;
    QTimer pause_;
    int writes_ = 0;
};

#endif
