// Instrument picker, third list: the sound library's instruments for that choice.
import QtQuick 2.15
import QtQuick.Controls 2.15

InstrumentListPopup {
    id: view
    signal chosen(int idx, string name)
    signal back()
    column: 2
    onVisibleChanged: if (visible) names.currentIndex = -1
    contentItem: ListView {
        id: names
        // More names than fit: the bar shows there are more.
        ScrollBar.vertical: ScrollBar {
            id: bar
            objectName: "pickerScrollBar"
            policy: names.contentHeight > names.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }
        clip: true
        focus: true
        model: instrNameModel
        highlight: Rectangle { color: "#cce0ff" }
        delegate: ItemDelegate {
            // Clear of the bar.
            width: names.width - (bar.policy === ScrollBar.AlwaysOn ? bar.width : 0)
            text: model.name
            // Names come from the sound library file: letters, never markup.
            contentItem: Label { text: parent.text; textFormat: Text.PlainText; elide: Text.ElideRight; verticalAlignment: Text.AlignVCenter }
            onClicked: view.chosen(model.idx, model.name)
        }
        Keys.onBackPressed: { view.close(); view.back() }
    }
}
