// One line of a settings page: its name on the left (on two lines when long), its controls
// after it; in a column too narrow for both side by side, the controls go under the name.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: row
    property string label: ""
    property int labelWidth: 210
    default property alias controls: controlRow.data
    readonly property int gap: 10
    readonly property bool stacked: width < implicitWidth
    implicitWidth: labelWidth + gap + controlRow.width
    // As wide as name and controls need, within the width its column offers.
    width: parent && parent.availableWidth > 0 ? Math.min(implicitWidth, parent.availableWidth) : implicitWidth
    height: stacked ? name.height + 4 + controlBox.height : Math.max(name.height, controlBox.height)

    Label {
        id: name
        width: row.stacked ? row.width : row.labelWidth
        height: row.stacked ? implicitHeight : Math.max(40, implicitHeight)
        y: row.stacked ? 0 : (row.height - height) / 2
        text: row.label
        color: "#222222"
        font.pixelSize: 15
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
    Item {
        id: controlBox
        x: row.stacked ? 0 : row.labelWidth + row.gap
        y: row.stacked ? name.height + 4 : (row.height - height) / 2
        width: controlRow.width
        height: Math.max(40, controlRow.height)
        Row {
            id: controlRow
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
