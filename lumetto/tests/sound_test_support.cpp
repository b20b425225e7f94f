/*
 * Puts the sound engine on its null back end and turns its JSON call log into arrays that tests
 * can search. startSoundTest has to come first, since it installs the message box recorder and
 * empties both records. After the code under test has run, deliverEngineMessages flushes what is
 * pending, and sqCalls gives the log that indexOfCall and containsInOrder match against.
 */
#include "sound_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/msgbox_responder.h"
#include "sonteq_test.h"

std::vector<std::pair<QString, QString>>& shownBoxes() {
    static std::vector<std::pair<QString, QString>> s_boxes;
    return s_boxes;
}

void startSoundTest() {
    SQT_UseNullBackend();
    setCriticalBoxHandler([](const QString& title, const QString& text) { shownBoxes().emplace_back(title, text); });
    shownBoxes().clear();
    SQT_ClearLog();
}

QJsonArray sqCalls() {
    return QJsonDocument::fromJson(QByteArray(SQT_Log())).object().value("calls").toArray();
}

void clearSqCalls() { SQT_ClearLog(); }

QJsonArray callsNamed(const QJsonArray& calls, const QString& name) {
    QJsonArray out;
    for (const QJsonValue& call : calls)
        if (call.toArray().at(0).toString() == name) out.append(call);
    return out;
}

int indexOfCall(const QJsonArray& calls, const QJsonArray& call, int from) {
    for (int i = std::max(from, 0); i < calls.size(); ++i)
        if (calls.at(i).toArray() == call) return i;
    return -1;
}

bool containsInOrder(const QJsonArray& calls, const std::vector<QJsonArray>& expected, QString* missing) {
    int at = 0;
    for (const QJsonArray& call : expected) {
        const int found = indexOfCall(calls, call, at);
        if (found < 0) {
            if (missing != nullptr) *missing = QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
            return false;
        }
        // Resuming past the match makes repeats count: expected [A, A] matches calls [A, B, A] at
        // 0 and 2, but fails on [A, B].
        at = found + 1;
    }
    return true;
}

void deliverEngineMessages() {
    // Waiting comes first so that events the engine posts meanwhile are already queued for the
    // dispatch below.
    SQT_WaitIdle();
    QCoreApplication::sendPostedEvents();
}

QString writeViolinSong(const QString& folder) {
    // The header's 00F0 means 240 ticks a quarter, so 8360, which decodes to 3 * 128 + 96 = 480
    // ticks, lasts two quarters of 500000 microseconds.
    const QByteArray track = QByteArray::fromHex(
        "00FF510307A120"  // tempo 120
        "00C028"          // program 40 on channel 0
        "00B0075A"        // volume 90
        "00B05B46"        // reverb 70
        "00903C64"        // C4 on
        "8360803C00"      // after 480 ticks: off
        "00FF2F00");
    QByteArray bytes = QByteArray::fromHex("4D546864000000060000000100F0");
    bytes += QByteArray::fromHex("4D54726B");
    const int length = track.size();
    bytes += char(length >> 24);
    bytes += char(length >> 16);
    bytes += char(length >> 8);
    bytes += char(length);
    bytes += track;
    const QString path = folder + "/violin.mid";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    return path;
}
