// One line of a settings page: its name on the left, its controls after it.
import QtQuick 2.15
import QtQuick.Controls 2.15

Row {
    id: row
    property string label: ""
    property int labelWidth: 190
    default property alias controls: controlRow.data
    spacing: 10
    height: Math.max(40, controlRow.height)

    Label {
        width: row.labelWidth
        height: row.height
        text: row.label
        color: "#222222"
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    Row {
        id: controlRow
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
    }
}
