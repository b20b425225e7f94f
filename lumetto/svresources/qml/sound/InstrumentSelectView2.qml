// Instrument picker, second list: the instruments of the chosen family.
import QtQuick 2.15
import QtQuick.Controls 2.15

InstrumentListPopup {
    id: view
    signal chosen(int index)
    signal back()
    column: 1
    onVisibleChanged: if (visible) subFamilies.currentIndex = -1
    contentItem: ListView {
        id: subFamilies
        // More names than fit: the bar shows there are more.
        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "pickerScrollBar"
            policy: subFamilies.contentHeight > subFamilies.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        clip: true
        focus: true
        model: instrSubFamilyModel
        highlight: Rectangle { color: "#cce0ff" }
        delegate: ItemDelegate {
            // Clear of the bar.
            width: subFamilies.width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
            text: model.name
            // Names come from the sound library file: letters, never markup.
            contentItem: Label { text: parent.text; textFormat: Text.PlainText; elide: Text.ElideRight; verticalAlignment: Text.AlignVCenter }
            onClicked: {
                subFamilies.currentIndex = index
                pstMgr.updateInstrNameListModel(index)
                view.chosen(index)
            }
        }
        Keys.onBackPressed: { view.close(); view.back() }
    }
}
