// The bar at the top of the main page: the program's name, the open song and the page buttons.
import QtQuick 2.15
import QtQuick.Controls 2.15

Rectangle {
    id: bar
    property int currentPage: 0
    property bool keyboardShown: true
    property string songTitle: ""
    signal pageChosen(int page)
    signal keyboardToggled()
    signal playlistSelected()
    signal playlistFailed()
    signal menuClicked()

    height: 48
    color: "#232838"
    // On a narrow window the program's name gives way and the page buttons draw closer, so the
    // song's title keeps some room.
    readonly property bool compact: width < 1100
    readonly property bool showBrand: !compact

    Row {
        id: left
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        spacing: 12

        ToolButton {
            id: menuButton
            objectName: "menuButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2630"
            font.pixelSize: 18
            palette.buttonText: "white"
            // The bar's buttons leave the keys to the page (Space and Escape in practice).
            focusPolicy: Qt.NoFocus
            background: Rectangle { radius: 4; color: menuButton.down ? "#3c4356" : menuButton.hovered ? "#323849" : "transparent" }
            onClicked: bar.menuClicked()
        }
        Label {
            objectName: "brand"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.showBrand
            text: "Lumetto"
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        Rectangle {
            visible: bar.showBrand
            width: 1; height: 26; color: "#4a5268"; anchors.verticalCenter: parent.verticalCenter
        }
    }
    Label {
        objectName: "songTitle"
        textFormat: Text.PlainText
        anchors { left: left.right; leftMargin: 12; right: right.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        elide: Text.ElideRight
        color: bar.songTitle.length > 0 ? "white" : "#8e96aa"
        text: bar.songTitle.length > 0 ? bar.songTitle : wordset.pst_no_song
    }
    Row {
        id: right
        anchors { right: parent.right; rightMargin: 10; top: parent.top; bottom: parent.bottom }
        spacing: bar.compact ? 2 : 6
        PlaylistBox {
            objectName: "playlistBox"
            anchors.verticalCenter: parent.verticalCenter
            onPlaylistSelected: bar.playlistSelected()
            onDownloadFailed: bar.playlistFailed()
        }
        Repeater {
            model: [wordset.pst_score, wordset.pst_settings, wordset.pst_songs]
            delegate: TabButton {
                objectName: "pageButton" + index
                text: modelData
                checkable: true
                checked: bar.currentPage === index
                focusPolicy: Qt.NoFocus
                width: bar.compact ? implicitContentWidth + 16 : Math.max(96, implicitContentWidth + 32)
                height: parent.height
                onClicked: bar.pageChosen(index)
                contentItem: Label {
                    text: parent.text
                    color: parent.checked ? "white" : "#b8bfd0"
                    font.bold: parent.checked
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: parent.checked ? "#3a4260" : (parent.hovered ? "#2c3247" : "transparent")
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: 3
                        color: "#f0c85a"
                        visible: parent.parent.checked
                    }
                }
            }
        }
        ToolButton {
            objectName: "keyboardButton"
            text: bar.keyboardShown ? wordset.pst_hide_keyboard : wordset.pst_show_keyboard
            visible: bar.currentPage === 0
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.NoFocus
            onClicked: bar.keyboardToggled()
            contentItem: Label {
                text: parent.text
                color: "#dde2ee"
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 32
                radius: 4
                color: parent.hovered ? "#3a4260" : "#2c3247"
                border.color: "#4a5268"
            }
        }
    }
}
