import QtQuick 2.15
import QtTest 1.2

// The intro carousel: each step asks for the next picture and waits the centre picture's time;
// a click on the centre opens its link; no time stops it.
Item {
    id: root
    width: 800; height: 400

    QtObject {
        id: pstMgr
        property int index: 0
        property var times: [40, 30, -1]
        property var opened: []
        function getCurIntroVisibleTime() { return index < times.length ? times[index] : -1 }
        function getIntroCenterImageNum() { return "" }
        function getIntroRightImageNum() { return "" }
        function getIntroCenterImageWebSite() { return index === 0 ? "one.test" : "" }
        function increaseIntroImageIdx() { index += 1 }
        function openWebSite(address) { opened.push(address) }
        function getIntroString() { return "Hello" }
        function getIntroStringColor() { return "#ff0000" }
        function getIntroStringTime() { return 3 }
    }

    TestCase {
        name: "AccountBrand"
        when: windowShown

        function test_stepsUntilNoTime() {
            var component = Qt.createComponent("qrc:/svresources/qml/account/Brand.qml")
            compare(component.status, Component.Ready, component.errorString())
            var brand = createTemporaryObject(component, root, { width: 800, height: 400 })
            var timer = findChild(brand, "introTimer")
            compare(timer.interval, 40)
            verify(timer.running)
            mouseClick(findChild(brand, "introCentre"))
            compare(pstMgr.opened, ["http://one.test"])
            tryCompare(pstMgr, "index", 2)
            verify(!timer.running)
            compare(brand.slots, [1, 2, 0])
            mouseClick(findChild(brand, "introCentre"))
            compare(pstMgr.opened, ["http://one.test"])
            verify(!findChild(brand, "introText").visible)
        }
    }
}
