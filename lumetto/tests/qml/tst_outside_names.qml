import QtQuick 2.15
import QtTest 1.2

// Names that come from outside (the album file, the system's MIDI devices) show as their
// letters: a tag in them is never read as markup or a picture to fetch.
Item {
    id: root
    width: 800; height: 600

    readonly property string tag: "<img src=\"http://127.0.0.1:9/x.png\"><b>Name</b>"
    QtObject {
        id: pstMgr
        function addSongToAlbum(songIdx, albumIdx, bSearch) {}
        function refreshMidiInList() {}
        function getMidiInDeviceCount() { return midiInModel.count }
        function changeMidiInState(row, on) {}
        function setLogFlag(on) {}
    }
    ListModel { id: albumViewModel; ListElement { name: "" } }
    ListModel { id: midiInModel; ListElement { name: ""; checkState: false } }
    QtObject {
        id: wordset
        property string pst_select_album: "Select album"
        property string pst_cancel: "Cancel"
        property string pst_midi_input: "MIDI"
        property string pst_new_repair: "Refresh"
        property string pst_no_midi_device_warn: "No device"
        property string pst_midi_log: "Log"
    }

    TestCase {
        name: "OutsideNames"
        when: windowShown

        // Every text item under `item` (popups and views included) that shows `text`.
        function showing(item, text, found) {
            if (item === null || item === undefined) return found
            if (item.text === text && item.textFormat !== undefined) found.push(item)
            if (item.contentItem !== undefined && item.contentItem !== item) showing(item.contentItem, text, found)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) showing(kids[i], text, found)
            return found
        }

        function test_namesArePlainText_data() {
            return [{ tag: "album chooser", page: "AlbumChooser", model: albumViewModel },
                    { tag: "MIDI devices", page: "MidiInSetting", model: midiInModel }]
        }
        function test_namesArePlainText(data) {
            data.model.setProperty(0, "name", root.tag)
            var component = Qt.createComponent("qrc:/svresources/qml/" + data.page + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            var page = createTemporaryObject(component, root, { width: 600, height: 400 })
            if (page.open !== undefined) {
                page.open()
                tryCompare(page, "opened", true)
            }
            var shown = []
            tryVerify(function() { shown = showing(page, root.tag, []); return shown.length > 0 })
            for (var i = 0; i < shown.length; ++i) compare(shown[i].textFormat, Text.PlainText)
        }
    }
}
