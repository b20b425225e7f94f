// Critical message boxes of the sound start go through one replaceable function: a modal box
// in the program, a recorder in tests and scripts.
#ifndef LUMETTO_AUDIO_MESSAGE_BOX_H
#define LUMETTO_AUDIO_MESSAGE_BOX_H

#include <QString>

#include <functional>

using CriticalBoxHandler = std::function<void(const QString& title, const QString& text)>;

// An empty handler restores the default: a modal box when the program runs a widget
// application, else a warning in the log.
void setCriticalBoxHandler(CriticalBoxHandler handler);
void showCriticalBox(const QString& title, const QString& text);

#endif
