import QtQuick 2.15
import QtTest 1.2

// The main board shows the network check panel when the service was unreachable as it was
// built, and the intro screen again once the connection is back.
Item {
    id: root
    width: 800; height: 500

    QtObject {
        id: pstMgr
        property bool connected: false
        property int refreshed: 0
        function netConnectionState() { return connected }
        function refreshConnection() { refreshed += 1 }
        function getCurIntroVisibleTime() { return -1 }
        function getIntroCenterImageNum() { return "" }
        function getIntroRightImageNum() { return "" }
        function getIntroCenterImageWebSite() { return "" }
        function getIntroString() { return "" }
        function getIntroStringColor() { return "white" }
        function getIntroStringTime() { return 0 }
        function increaseIntroImageIdx() {}
    }
    QtObject {
        id: wordset
        property string pst_check_net_1: "Please check your internet connection."
        property string pst_check_net_2: "The page can not be displayed. After checking, Try again."
        property string pst_refresh: "Try Again"
    }

    TestCase {
        name: "AccountCheckNet"
        when: windowShown

        function board(connected) {
            pstMgr.connected = connected
            var component = Qt.createComponent("qrc:/svresources/qml/account/MainBoard.qml")
            compare(component.status, Component.Ready, component.errorString())
            return createTemporaryObject(component, root, { width: 800, height: 500 })
        }

        function test_panelWhileDisconnected() {
            var b = board(false)
            var panel = findChild(b, "MainBoard_CheckNet")
            var brand = findChild(b, "brand")
            verify(panel.visible)
            verify(!brand.visible)
            mouseClick(findChild(panel, "refreshButton"))
            compare(pstMgr.refreshed, 1)
            b.networkConnected()
            verify(!panel.visible)
            verify(brand.visible)
        }

        function test_closedSongLeavesTheEmptyBoard() {
            var b = board(false)
            b.songWasOpen = true
            verify(!findChild(b, "MainBoard_CheckNet").visible)
            verify(!findChild(b, "brand").visible)
            b.networkConnected()
            verify(findChild(b, "brand").visible)
        }

        function test_introWhenConnected() {
            var b = board(true)
            verify(!findChild(b, "MainBoard_CheckNet").visible)
            verify(findChild(b, "brand").visible)
        }
    }
}
