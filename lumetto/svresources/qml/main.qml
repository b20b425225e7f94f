import QtQuick 2.15
import QtQuick.Window 2.15
import qmlStaffBoard 1.0

Window {
    width: 1280
    height: 760
    visible: true
    title: "Lumetto"

    StaffImage {
        id: staffImage
        objectName: "StaffImage"
        anchors.fill: parent
        signal staffWidthChanged(int p_width, int p_height)
        signal staffHeightChanged(int p_width, int p_height)
        onWidthChanged: staffWidthChanged(width, height)
        onHeightChanged: staffHeightChanged(width, height)
        Component.onCompleted: pstMgr.setStaffCanvas(staffImage)
    }
}
