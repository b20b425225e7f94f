// The interface language: each language under its own name. The choice is kept in the
// settings file and shows from the next start.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: tab
    // The language the pages show, and the one chosen here for the next start.
    readonly property int shown: pstMgr.getLanguage()
    property int chosen: shown

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 6

        Label { text: wordset.pst_language; font.bold: true; font.pixelSize: 16 }
        Repeater {
            // By getLanguage() index.
            model: ["English", "한국어", "简体中文", "Français"]
            RadioButton {
                objectName: "language" + index
                text: modelData
                checked: tab.chosen === index
                onClicked: {
                    pstMgr.setLanguage(index)
                    tab.chosen = pstMgr.getLanguage()
                }
            }
        }
        Label {
            objectName: "nextStartNote"
            width: parent.width
            wrapMode: Text.WordWrap
            color: "#606060"
            visible: tab.chosen !== tab.shown
            text: wordset.pst_language_next_start
        }
    }
}
