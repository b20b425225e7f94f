// The intro screen: a carousel of the service's pictures, each in the centre for its own time;
// a click on the centre picture opens its link.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: brand
    objectName: "brand"
    clip: true

    readonly property real slotWidth: width * 0.6
    // Slot of each picture item: 0 left, 1 centre, 2 right.
    property var slots: [0, 1, 2]

    function slotX(slot) {
        if (slot === 0) return -slotWidth * 0.8
        if (slot === 1) return (width - slotWidth) / 2
        return width - slotWidth * 0.2
    }
    // The service's picture at `address` through the picture provider, held to its limits.
    function picture(address) {
        return address.length > 0 ? "image://picture/" + encodeURIComponent(address) : ""
    }
    function itemAt(slot) {
        var items = [picture0, picture1, picture2]
        for (var i = 0; i < 3; ++i)
            if (slots[i] === slot) return items[i]
        return null
    }
    function restart() {
        timer.stop()
        var ms = pstMgr.getCurIntroVisibleTime()
        if (ms > 0 && brand.visible) {
            timer.interval = ms
            timer.start()
        }
    }
    // One step: left goes right (with the new right picture), right to centre, centre to left.
    function step() {
        pstMgr.increaseIntroImageIdx()
        var next = []
        for (var i = 0; i < 3; ++i) next.push(slots[i] === 0 ? 2 : slots[i] - 1)
        var items = [picture0, picture1, picture2]
        for (var j = 0; j < 3; ++j)
            if (slots[j] === 0) items[j].source = picture(pstMgr.getIntroRightImageNum())
        slots = next
        restart()
    }
    // After the list changed (a retried connection): the pictures start again.
    function reload() {
        slots = [0, 1, 2]
        picture0.source = ""
        picture1.source = picture(pstMgr.getIntroCenterImageNum())
        picture2.source = picture(pstMgr.getIntroRightImageNum())
        restart()
    }

    Timer { id: timer; objectName: "introTimer"; repeat: false; onTriggered: brand.step() }
    onVisibleChanged: visible ? restart() : timer.stop()
    Component.onCompleted: reload()

    Image {
        id: picture0
        objectName: "introPicture0"
        width: brand.slotWidth; height: brand.height - marquee.height
        x: brand.slotX(brand.slots[0])
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        opacity: brand.slots[0] === 1 ? 1 : 0.4
        Behavior on x { enabled: brand.slots[0] !== 0; NumberAnimation { duration: 400 } }
    }
    Image {
        id: picture1
        objectName: "introPicture1"
        width: brand.slotWidth; height: brand.height - marquee.height
        x: brand.slotX(brand.slots[1])
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        opacity: brand.slots[1] === 1 ? 1 : 0.4
        Behavior on x { enabled: brand.slots[1] !== 0; NumberAnimation { duration: 400 } }
    }
    Image {
        id: picture2
        objectName: "introPicture2"
        width: brand.slotWidth; height: brand.height - marquee.height
        x: brand.slotX(brand.slots[2])
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(width, height)
        opacity: brand.slots[2] === 1 ? 1 : 0.4
        Behavior on x { enabled: brand.slots[2] !== 0; NumberAnimation { duration: 400 } }
    }
    MouseArea {
        objectName: "introCentre"
        x: brand.slotX(1); width: brand.slotWidth; height: brand.height - marquee.height
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            var link = pstMgr.getIntroCenterImageWebSite()
            if (link.length > 0) pstMgr.openWebSite("http://" + link)
        }
    }
    // The text line the service sends; it stays hidden.
    Label {
        id: marquee
        objectName: "introText"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 0
        visible: false
        textFormat: Text.PlainText
        text: pstMgr.getIntroString()
        color: pstMgr.getIntroStringColor()
        property int durationFactor: pstMgr.getIntroStringTime()
    }
}
