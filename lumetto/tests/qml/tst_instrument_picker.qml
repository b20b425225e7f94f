import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2
import "qrc:/svresources/qml/sound"

// The instrument picker's lists in a window shorter than a list: each fits the window, scrolls
// when its names do not fit, and its close button closes it and tells the page.
Item {
    id: root
    width: 800; height: 480

    ListModel { id: instrumentFamilyModel }
    ListModel { id: instrSubFamilyModel }
    ListModel { id: instrNameModel }
    QtObject {
        id: pstMgr
        function updateSubInstrListModel(i) {}
        function updateInstrNameListModel(i) {}
    }
    Item { id: page; width: 800; height: 1400 }

    TestCase {
        name: "InstrumentPicker"
        when: windowShown

        function test_aListFitsScrollsAndCloses_data() {
            return [{ tag: "sixteen families", names: 16, scrolls: true },
                    { tag: "three families", names: 3, scrolls: false }]
        }
        function test_aListFitsScrollsAndCloses(data) {
            instrumentFamilyModel.clear()
            for (var i = 0; i < data.names; ++i) instrumentFamilyModel.append({ name: "Family " + (i + 1) })
            var component = Qt.createComponent("qrc:/svresources/qml/sound/InstrumentSelectView1.qml")
            compare(component.status, Component.Ready, component.errorString())
            var list = createTemporaryObject(component, page)
            var dismissed = createTemporaryObject(signalSpy, root, { target: list, signalName: "dismissed" })
            list.open()
            tryVerify(function() { return list.opened })
            var top = list.contentItem.mapToItem(root, 0, 0).y - list.topPadding
            verify(top >= 0, "top " + top)
            verify(top + list.height <= root.height, "bottom " + (top + list.height))
            compare(findChild(list.contentItem, "pickerScrollBar").policy === ScrollBar.AlwaysOn, data.scrolls)
            var close = findChild(list.background, "pickerClose")
            verify(close.visible)
            mouseClick(close)
            tryVerify(function() { return !list.visible })
            compare(dismissed.count, 1)
        }
        Component { id: signalSpy; SignalSpy {} }
    }
}
