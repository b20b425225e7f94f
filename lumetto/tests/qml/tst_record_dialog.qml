import QtQuick 2.15
import QtTest 1.2

// The recording dialog against a stand-in manager: it opens only after a recording, plays the
// take, and saves or discards it.
Item {
    id: root
    width: 800; height: 600

    QtObject {
        id: pstMgr
        property bool recording: false
        property var calls: []
        property string saveAnswer: ""
        function isRecording() { return recording }
        function record() { calls.push("record"); recording = !recording }
        function playRecordFile(button) { calls.push("play " + button.objectName) }
        function pauseRecordFile() { calls.push("pause") }
        function saveRecordFile() { calls.push("save"); return saveAnswer }
        function deleteRecordTempFile() { calls.push("delete") }
    }
    QtObject {
        id: wordset
        property string pst_recording: "Recording"
        property string pst_record_listen: "Listen to the recording"
        property string pst_record_save: "Save as MP3"
        property string pst_record_discard: "Discard"
        property string pst_record_saved: "Saved:"
        property string pst_record_save_failed: "The recording could not be saved."
        property string pst_close: "Close"
    }

    TestCase {
        name: "RecordDialog"
        when: windowShown

        function find(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var found = find(kids[i], name)
                if (found) return found
            }
            return null
        }
        function makeDialog() {
            pstMgr.calls = []
            var component = Qt.createComponent("qrc:/svresources/qml/RecordDialog.qml")
            compare(component.status, Component.Ready, component.errorString())
            return createTemporaryObject(component, root)
        }

        function test_opensOnlyAfterARecording_data() {
            return [{tag: "recording", recording: true, opened: true, calls: ["record"]},
                    {tag: "not recording", recording: false, opened: false, calls: []}]
        }
        function test_opensOnlyAfterARecording(data) {
            var dialog = makeDialog()
            pstMgr.recording = data.recording
            compare(dialog.finishRecording(), data.opened)
            compare(dialog.visible, data.opened)
            compare(pstMgr.calls, data.calls)
            compare(pstMgr.recording, false)
        }

        function test_playsTheTake() {
            var dialog = makeDialog()
            pstMgr.recording = true
            dialog.finishRecording()
            var button = find(dialog.contentItem, "recordPlayButton")
            compare(button.imgPath, "../image/StaffMenu/bluePlay.png")
            mouseClick(button)
            compare(pstMgr.calls, ["record", "play recordPlayButton"])
            compare(button.imgPath, "../image/StaffMenu/pause.png")
            // the manager's end of the media
            button.imgPath = "../image/StaffMenu/bluePlay.png"
            mouseClick(button)
            compare(button.imgPath, "../image/StaffMenu/pause.png")
            dialog.close()
            compare(pstMgr.calls[pstMgr.calls.length - 1], "pause")
        }

        function test_savesOrReportsTheFailure_data() {
            return [{tag: "saved", answer: "/d/record/Etude.mp3", text: "Saved: /d/record/Etude.mp3", failed: false},
                    {tag: "failed", answer: "", text: "The recording could not be saved.", failed: true}]
        }
        function test_savesOrReportsTheFailure(data) {
            var dialog = makeDialog()
            pstMgr.saveAnswer = data.answer
            dialog.open()
            mouseClick(find(dialog.contentItem, "recordSaveButton"))
            verify(pstMgr.calls.indexOf("save") >= 0)
            compare(dialog.saveFailed, data.failed)
            compare(find(dialog.contentItem, "recordSaveState").text, data.text)
            verify(dialog.visible)
        }

        function test_discardDeletesTheTakeAndCloses() {
            var dialog = makeDialog()
            dialog.open()
            mouseClick(find(dialog.contentItem, "recordDiscardButton"))
            verify(pstMgr.calls.indexOf("delete") >= 0)
            tryCompare(dialog, "visible", false)
        }
    }
}
