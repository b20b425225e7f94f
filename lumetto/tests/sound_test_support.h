// Helpers for tests that run the manager on the sound engine's null back end: its call log,
// message delivery, recorded message boxes and a tiny song file.
#ifndef LUMETTO_TESTS_SOUND_TEST_SUPPORT_H
#define LUMETTO_TESTS_SOUND_TEST_SUPPORT_H

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Turns the null back end on, records message boxes and clears both records.
void startSoundTest();
// Every call logged since the last clear, each as [name, args...].
QJsonArray sqCalls();
void clearSqCalls();
// The calls named `name`, in order.
QJsonArray callsNamed(const QJsonArray& calls, const QString& name);
// Position of `call` in calls at or after `from`, -1 when absent.
int indexOfCall(const QJsonArray& calls, const QJsonArray& call, int from = 0);
// True when the calls hold `expected` in this order (others may stand between).
bool containsInOrder(const QJsonArray& calls, const std::vector<QJsonArray>& expected, QString* missing);
// Waits for the engine's messages and runs the posted events.
void deliverEngineMessages();
// Message boxes shown since startSoundTest: title, text.
std::vector<std::pair<QString, QString>>& shownBoxes();
// Writes a one-track song: channel 0 program 40 (Violin), volume 90, reverb 70, a C4 of 1 s.
QString writeViolinSong(const QString& folder);

#endif
