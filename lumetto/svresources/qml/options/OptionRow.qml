// One line of a settings page: its name on the left (on two lines when long), its controls
// after it.
import QtQuick 2.15
import QtQuick.Controls 2.15

Row {
    id: row
    property string label: ""
    property int labelWidth: 210
    default property alias controls: controlRow.data
    spacing: 10
    height: Math.max(40, name.height, controlRow.height)

    Label {
        id: name
        width: row.labelWidth
        height: Math.max(40, implicitHeight)
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: "#222222"
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
    Row {
        id: controlRow
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
    }
}
