// The sound engine's life: its data files, the start on the chosen sound library, the restart
// with a fall-back to the general library, the shutdown, and the audio device it plays on.
#ifndef LUMETTO_AUDIO_SOUND_ENGINE_CONTROL_H
#define LUMETTO_AUDIO_SOUND_ENGINE_CONTROL_H

#include <QString>

#include <functional>

#include "sonteq.h"

class SoundEngineControl {
public:
    // What the engine's owner does around it; empty ones are skipped.
    struct Hooks {
        // Where a successful start loads the effect programs.
        std::function<void()> loadFxPrograms;
        // After every start, whatever its result, before the engine is told of MIDI input.
        std::function<void()> started;
        // No device opened: plays without one; false when even that fails.
        std::function<bool()> startSilentOutput;
        // Before the engine closes.
        std::function<void()> closing;
        std::function<void(const QString& text)> notice;
        std::function<void(const QString& title, const QString& text)> criticalBox;
        // Runs the start's engine steps (the engine's start and its library's load) and waits for
        // them, e.g. off the GUI thread: false when a quit came first and left them running.
        // Empty: they run here.
        std::function<bool(std::function<void()> steps)> runEngineSteps;
    };

    // appFolder holds the engine's ini files and the "soundlib" folder; messages receives the
    // engine's messages; language gives the interface language (a QLocale::Language number).
    SoundEngineControl(QString appFolder, SoundEngineCallback messages, std::function<int()> language);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // The folder of "obfont.dat", "obmap.db" and the high-quality library.
    QString soundRootDir() const { return appFolder_ + "/soundlib"; }
    // The engine's data files, where they are missing.
    void installSoundFiles() const;

    // The SQ_Init result: 0 when the engine started; -1 when the start was cut short.
    int start(bool high);
    // A quit came while the last start's engine steps ran: the start went no further, and the
    // steps are left to end on their own.
    bool startCutShort() const { return startCutShort_; }
    bool reinit(bool high);
    // Reinit on the library; the general one when the high-quality one fails.
    void restart(bool high);
    // The keyboard's instrument and channel program after a restart.
    void restoreKeyboardProgram();
    void close();

    int setAudioDeviceRaw(int type, bool afterRestart);
    // Switches the device and says so; the device in use afterwards.
    int setAudioDeviceType(int type);
    // By the list index of the sound page (MME, WASAPI, Dravik): the index in use afterwards.
    int setAudioDeviceFromIdx(int index);
    int audioTypeIndex() const;

private:
    void onSoundLibLoaded(int result);
    void reportInitFailure(int result);
    void notice(const QString& text);

    QString appFolder_;
    SoundEngineCallback messages_;
    std::function<int()> language_;
    Hooks hooks_;
    bool startCutShort_ = false;
};

#endif
