import QtQuick 2.15
import QtTest 1.2

// The casting tab against a stand-in manager: the chosen address, the roles and the device list.
Item {
    id: root
    width: 640; height: 480

    QtObject {
        id: pstMgr
        property var calls: []
        function setMyIp(ip) { calls.push("ip " + ip) }
        function setCastHost() { calls.push("host") }
        function setCastClient() { calls.push("client") }
        function setCastGeneral() { calls.push("general") }
        function connectTcpHost(row) { calls.push("connect " + row); return 0 }
        function dropCastClient(ip) { calls.push("drop " + ip) }
    }
    QtObject {
        id: wordset
        property string pst_my_ip: "My Ip"
        property string pst_host_mode: "Host Mode"
        property string pst_client_mode: "Client Mode"
        property string pst_general_mode: "General mode"
        property string pst_new_repair: "Refresh"
        property string pst_remote_monitor_mode: "Remote Monitor Mode"
        property string pst_remote_mode: "Remote Mode"
        property string pst_mix_mode_1: "Mix Mode#1"
        property string pst_mix_mode_2: "Mix Mode#2"
        property string pst_ip_address: "IP Address"
        property string pst_ip_connect: "Connect"
        property string pst_ip_connected: "Connected"
        property string pst_remove: "Remove"
    }
    ListModel {
        id: myIpAddressModel
        ListElement { name: "10.0.0.7" }
        ListElement { name: "192.168.1.4" }
    }
    ListModel {
        id: hostClientModel
        ListElement { name: "aa:bb"; ip: "10.0.0.9"; pserver: false; pconnect: false }
        ListElement { name: "cc:dd"; ip: "10.0.0.8"; pserver: false; pconnect: true }
    }

    TestCase {
        name: "CastSettingTab"
        when: windowShown

        function find(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (var i = 0; i < item.children.length; ++i) {
                var found = find(item.children[i], name)
                if (found) return found
            }
            if (item.contentItem !== undefined && item.contentItem !== null && item.contentItem.parent !== item)
                return find(item.contentItem, name)
            return null
        }

        function test_rolesAddressAndDevices() {
            var component = Qt.createComponent("qrc:/svresources/qml/settings/CastSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var tab = createTemporaryObject(component, root, {width: 640, height: 480})
            compare(pstMgr.calls[0], "ip 10.0.0.7")
            verify(find(tab, "generalModeButton").checked)
            verify(!find(tab, "hostModeBox").visible)
            pstMgr.calls = []
            find(tab, "hostModeButton").checked = true
            find(tab, "clientModeButton").checked = true
            compare(pstMgr.calls, ["host", "client"])
            verify(!find(tab, "generalModeButton").checked)

            pstMgr.calls = []
            var second = find(tab, "connectButton1")
            verify(second !== null)
            compare(second.text, "Connected")
            compare(find(tab, "connectButton0").text, "Connect")
            mouseClick(second)
            compare(pstMgr.calls, ["connect 1"])
            hostClientModel.setProperty(0, "pserver", true)
            verify(!find(tab, "connectButton0").visible)
            verify(!find(tab, "dropButton1").visible)
        }

        // A host lists its clients by name and address, each with a button that drops it; what
        // a peer calls itself is shown as written, never as markup.
        function test_hostDropsAClient() {
            hostClientModel.clear()
            hostClientModel.append({name: "<img src='http://10.0.0.66/x.png'>", ip: "10.0.0.66", pserver: true,
                                    pconnect: false})
            var tab = createTemporaryObject(Qt.createComponent("qrc:/svresources/qml/settings/CastSettingTab.qml"),
                                            root, {width: 640, height: 480})
            var label = find(tab, "deviceLabel0")
            compare(label.textFormat, Text.PlainText)
            compare(label.text, "IP Address:  <img src='http://10.0.0.66/x.png'>   10.0.0.66")
            var drop = find(tab, "dropButton0")
            verify(drop.visible)
            compare(drop.text, "Remove")
            pstMgr.calls = []
            mouseClick(drop)
            compare(pstMgr.calls, ["drop 10.0.0.66"])
            hostClientModel.clear()
            hostClientModel.append({name: "aa:bb", ip: "10.0.0.9", pserver: false, pconnect: false})
            hostClientModel.append({name: "cc:dd", ip: "10.0.0.8", pserver: false, pconnect: true})
            pstMgr.calls = []
        }
    }
}
