// The sound engine's call log (null back end) as the short messages sent to it.
#ifndef LUMETTO_TESTS_SOUND_LOG_H
#define LUMETTO_TESTS_SOUND_LOG_H

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVector>

#include "sonteq_test.h"

// {status, data1, data2, port} of every SQ_MidiOutShortMsg since the last SQT_ClearLog.
inline QList<QVector<int>> sentShortMessages() {
    QList<QVector<int>> sent;
    const QJsonArray calls = QJsonDocument::fromJson(SQT_Log()).object().value("calls").toArray();
    for (const QJsonValue& call : calls) {
        const QJsonArray c = call.toArray();
        if (c.size() == 5 && c.at(0).toString() == "SQ_MidiOutShortMsg")
            sent.append({c.at(1).toInt(), c.at(2).toInt(), c.at(3).toInt(), c.at(4).toInt()});
    }
    return sent;
}

#endif
