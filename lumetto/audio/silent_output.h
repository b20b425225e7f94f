// Playing without a sound output: the engine's null back end, whose clock the wall clock
// moves, so the score, keyboard and seek bar still follow; the user is told once.
#ifndef LUMETTO_AUDIO_SILENT_OUTPUT_H
#define LUMETTO_AUDIO_SILENT_OUTPUT_H

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class SilentOutput : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whether the page that shows notices is there yet.
        std::function<bool()> pageReady;
        std::function<void(const QString& text)> notice;
    };
    // language gives the interface language (a QLocale::Language number).
    SilentOutput(std::function<int()> language, Hooks hooks, QObject* parent = nullptr);

    // Opens the null back end and starts its clock; false when even that fails.
    bool start();
    bool running() const { return clock_ != nullptr; }

private:
    void moveClock();
    void showNotice();

    std::function<int()> language_;
    Hooks hooks_;
    QTimer* clock_ = nullptr;
    qint64 clockMs_ = 0;
    int noticeTries_ = 0;
};

#endif
