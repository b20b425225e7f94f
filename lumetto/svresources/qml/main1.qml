// The root scene: its own splash page until "showMainWindow" loads the main page.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: rootScene
    width: 1280
    height: 800

    function showMainWindow() {
        mainLoader.source = "../qml/main.qml"
    }

    Rectangle {
        id: splashPage
        anchors.fill: parent
        visible: mainLoader.status !== Loader.Ready
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#1d2232" }
            GradientStop { position: 1.0; color: "#2c3346" }
        }

        Image {
            id: splashImage
            anchors.centerIn: parent
            width: Math.min(sourceSize.width, parent.width * 0.8)
            height: width * sourceSize.height / Math.max(1, sourceSize.width)
            source: "qrc:/svresources/image/splash.png"
            opacity: 0
            NumberAnimation on opacity { from: 0; to: 1; duration: 600; running: splashPage.visible }
        }
        BusyIndicator {
            anchors { top: splashImage.bottom; topMargin: 16; horizontalCenter: parent.horizontalCenter }
            running: splashPage.visible
        }
    }

    Loader {
        id: mainLoader
        objectName: "mainLoader"
        anchors.fill: parent
        // Built in steps: between them the window still takes its events (a close, an expose)
        // while the splash page shows.
        asynchronous: true
    }
}
