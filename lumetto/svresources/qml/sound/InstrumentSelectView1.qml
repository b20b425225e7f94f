// Instrument picker, first list: the families.
import QtQuick 2.15
import QtQuick.Controls 2.15

InstrumentListPopup {
    id: view
    signal chosen(int index)
    column: 0
    onVisibleChanged: if (visible) families.currentIndex = -1
    contentItem: ListView {
        id: families
        // More names than fit: the bar shows there are more.
        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "pickerScrollBar"
            policy: families.contentHeight > families.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        clip: true
        focus: true
        model: instrumentFamilyModel
        highlight: Rectangle { color: "#cce0ff" }
        delegate: ItemDelegate {
            // Clear of the bar.
            width: families.width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
            text: model.name
            // Names come from the sound library file: letters, never markup.
            // A name longer than the list is wide goes on to a second line, whole.
            contentItem: Label { text: parent.text; textFormat: Text.PlainText; wrapMode: Text.Wrap; verticalAlignment: Text.AlignVCenter }
            onClicked: {
                families.currentIndex = index
                pstMgr.updateSubInstrListModel(index)
                view.chosen(index)
            }
        }
        Keys.onBackPressed: view.close()
    }
}
