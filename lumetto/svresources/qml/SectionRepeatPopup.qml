// Chooses the bars of a section repeat; OK hands them to the manager, Cancel leaves it as it was.
import QtQuick 2.15
import QtQuick.Controls 2.15

SteadyPopup {
    id: popup
    property int maxBar: 1
    signal chosen(int firstBar, int lastBar)

    function openAt(bar) {
        firstBox.to = maxBar
        lastBox.to = maxBar
        firstBox.value = Math.max(1, Math.min(bar, maxBar))
        lastBox.value = Math.min(maxBar, firstBox.value + 1)
        open()
    }

    modal: true
    padding: 14
    background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }
    contentItem: Column {
        spacing: 10
        Label { text: wordset.pst_repeat; color: "white"; font.bold: true }
        Row {
            spacing: 8
            SpinBox { id: firstBox; objectName: "sectionFirstBar"; from: 1; editable: true
                      onValueChanged: if (lastBox.value < value) lastBox.value = value }
            Label { text: "–"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            SpinBox { id: lastBox; objectName: "sectionLastBar"; from: 1; editable: true
                      onValueChanged: if (firstBox.value > value) firstBox.value = value }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "sectionRepeatCancel"
                text: wordset.pst_cancel
                onClicked: popup.close()
            }
            Button {
                objectName: "sectionRepeatOk"
                text: wordset.pst_ok
                onClicked: {
                    popup.close()
                    popup.chosen(firstBox.value, lastBox.value)
                }
            }
        }
    }
}
