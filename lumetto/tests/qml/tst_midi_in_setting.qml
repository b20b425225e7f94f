import QtQuick 2.15
import QtTest 1.2

// The MIDI input page speaks the chosen language and asks for a fresh device list when shown
// and from its button.
Item {
    id: root
    width: 800; height: 500

    ListModel { id: midiInModel }
    QtObject {
        id: pstMgr
        property int refreshed: 0
        function refreshMidiInList() { refreshed += 1 }
        function getMidiInDeviceCount() { return midiInModel.count }
        function changeMidiInState(row, on) {}
        property var logFlags: []
        function setLogFlag(on) { logFlags = logFlags.concat([on]) }
    }
    QtObject {
        id: wordset
        property string pst_midi_input: "MIDI 입력"
        property string pst_new_repair: "새로 고침"
        property string pst_no_midi_device_warn: "연결된 MIDI 장치가 없습니다. MIDI 장치를 연결하세요."
        property string pst_midi_log: "MIDI 메시지 기록"
    }

    TestCase {
        name: "MidiInSetting"
        when: windowShown

        function init() {
            pstMgr.refreshed = 0
            pstMgr.logFlags = []
        }

        function test_textsComeFromTheWordSet() {
            var component = Qt.createComponent("qrc:/svresources/qml/MidiInSetting.qml")
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, root, { width: 800, height: 500 })
            compare(pstMgr.refreshed, 1)
            compare(findChild(page, "midiInTitle").text, "MIDI 입력")
            compare(findChild(page, "midiInRefresh").text, "새로 고침")
            var notice = findChild(page, "midiInNotice")
            verify(notice.visible)
            compare(notice.text, wordset.pst_no_midi_device_warn)
            mouseClick(findChild(page, "midiInRefresh"))
            compare(pstMgr.refreshed, 2)
        }

        // The MIDI log switch turns the log of sent messages on and off.
        function test_logSwitch() {
            var component = Qt.createComponent("qrc:/svresources/qml/MidiInSetting.qml")
            var page = createTemporaryObject(component, root, { width: 800, height: 500 })
            var log = findChild(page, "midiLog")
            compare(log.text, "MIDI 메시지 기록")
            mouseClick(log)
            mouseClick(log)
            compare(pstMgr.logFlags, [true, false])
        }
    }
}
