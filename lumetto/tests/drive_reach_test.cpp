// {"reach": true} on a small scene: a text elided or held to fewer lines than it needs is cut
// short; a text that fits is not.
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "shell/drive_reach.h"

// Loads a small window from inline QML, hands it to unreachableItems and gathers the names of the
// entries marked cutShort. The list must hold the two texts given too little room and leave out
// the third.
class DriveReachTest : public QObject {
    Q_OBJECT
private slots:
    void textsCutShortAreReported() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // "whole" also has elide set but gets 300 pixels, so the property alone must not count.
        // "twoLines" wraps at 60 pixels and loses its second word to maximumLineCount 1.
        component.setData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            Window {
                width: 400; height: 300; visible: true
                Text { objectName: "elided"; width: 40; elide: Text.ElideRight; text: "Mauvaise hauteur" }
                Text { objectName: "twoLines"; y: 40; width: 60; wrapMode: Text.WordWrap; maximumLineCount: 1
                       text: "Rythme incorrect" }
                Text { objectName: "whole"; y: 80; width: 300; elide: Text.ElideRight; text: "Notes justes" }
            })",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY2(window != nullptr, qPrintable(component.errorString()));
        QStringList cutShort;
        for (const QJsonValue& value : unreachableItems(window)) {
            const QJsonObject found = value.toObject();
            if (found.value("cutShort").toBool()) cutShort << found.value("item").toString();
        }
        // The comparison is ordered: entries have to come in the order the items are declared.
        QCOMPARE(cutShort, QStringList({"elided", "twoLines"}));
    }
};

QTEST_MAIN(DriveReachTest)
#include "drive_reach_test.moc"
