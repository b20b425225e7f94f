import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// The score settings page reads the manager's sizes, layout and colours, and each control
// sends its own operation; a colour chosen in the picker reaches the setter it was opened for.
Item {
    id: root
    width: 1200; height: 700

    Variables { id: wordset }
    QtObject {
        id: pstMgr
        property var log: []
        property int noteSize: 30
        property int lyric: 5
        property int code: 2
        property int finger: 2
        property int dyn: 5
        property int noType: 1
        property int spacing: 0
        property int barCount: 4
        property string lyricColour: "#000000"
        property bool keySigned: false
        property int viewMode: 2
        property bool refuseViewMode: false
        function note(text) { log = log.concat([text]) }
        function getStaffNoteSize() { return noteSize }
        function getStaffLyricSize() { return lyric }
        function getStaffCodeSize() { return code }
        function getStaffFingerSize() { return finger }
        function getStaffDynMarkSize() { return dyn }
        function getPartNoType() { return noType }
        function getPartType() { return spacing }
        function getPartCount() { return barCount }
        function getStaffViewMode() { return viewMode }
        function staffViewModeChanged(m) { note("staffViewModeChanged " + m); if (!refuseViewMode) viewMode = m }
        function getLyricColor() { return lyricColour }
        function getCodeColor() { return "#bd1c1c" }
        function getFingerColor() { return "#b20d90" }
        function getDynMarkColor() { return "#33166b" }
        function getKeySignColor() { return "#ff0000" }
        function isKeySigned() { return keySigned }
        function musicNoteSizeChanged(v) { note("musicNoteSizeChanged " + v); noteSize = v }
        function musicNoteSizeIncreased(s) { note("musicNoteSizeIncreased " + s); noteSize = Math.round(noteSize * s) }
        function lyricSizeChanged(v) { note("lyricSizeChanged " + v); lyric = v }
        function codeSizeChanged(v) { note("codeSizeChanged " + v); code = v }
        function fingerSizeChanged(v) { note("fingerSizeChanged " + v); finger = v }
        function dynMarkSizeChanged(v) { note("dynMarkSizeChanged " + v); dyn = v }
        function partNoTypeChanged(v) { note("partNoTypeChanged " + v); noType = v }
        function partTypeChanged(v) { note("partTypeChanged " + v); spacing = v }
        function partCountChanged(v) { note("partCountChanged " + v); barCount = v }
        function setLyricColor(c) { note("setLyricColor " + c); lyricColour = c }
        function setCodeColor(c) { note("setCodeColor " + c) }
        function setFingerColor(c) { note("setFingerColor " + c) }
        function setDynMarkColor(c) { note("setDynMarkColor " + c) }
        function setKeySignColor(c) { note("setKeySignColor " + c) }
        function setKeySign(on) { note("setKeySign " + on); keySigned = on }
    }

    TestCase {
        name: "ScoreSettingTab"
        when: windowShown

        function init() {
            pstMgr.noteSize = 30
            pstMgr.lyric = 5
            pstMgr.noType = 1
            pstMgr.spacing = 0
            pstMgr.barCount = 4
            pstMgr.keySigned = false
            pstMgr.viewMode = 2
            pstMgr.refuseViewMode = false
        }

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/options/ScoreSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var picker = createTemporaryQmlObject("import \"qrc:/svresources/qml/options\"; ColorPickerPopup {}", root)
            pstMgr.log = []
            return createTemporaryObject(component, root, { width: 1200, height: 700, colorPicker: picker })
        }

        function test_showsTheManagersSettings() {
            pstMgr.lyric = 7
            pstMgr.noType = 2
            pstMgr.spacing = 1
            pstMgr.barCount = 6
            var tab = page()
            compare(findChild(tab, "lyricSize").value, 7)
            compare(findChild(tab, "noteSize").value, 30)
            compare(findChild(tab, "barNumbers").currentIndex, 1)
            compare(findChild(tab, "spacing").currentIndex, 1)
            compare(findChild(tab, "barsPerLine").value, 6)
            verify(findChild(tab, "barsPerLine").enabled)
            compare(findChild(tab, "barNumbers").currentText, "Every bar")
            verify(Qt.colorEqual(findChild(tab, "chordColour").swatch, "#bd1c1c"))
        }

        function test_controlsSendTheirOperations_data() {
            return [
                { tag: "lyrics", name: "lyricSize", call: "lyricSizeChanged" },
                { tag: "chords", name: "chordSize", call: "codeSizeChanged" },
                { tag: "fingering", name: "fingerSize", call: "fingerSizeChanged" },
                { tag: "dynamics", name: "dynMarkSize", call: "dynMarkSizeChanged" },
            ]
        }
        function test_controlsSendTheirOperations(data) {
            var tab = page()
            var slider = findChild(tab, data.name).slider
            // The right end of the groove is size 10.
            mouseClick(slider, slider.width - slider.rightPadding - 1, slider.height / 2)
            compare(pstMgr.log[pstMgr.log.length - 1], data.call + " 10")
        }

        function test_layoutChoices() {
            pstMgr.spacing = 0
            pstMgr.noType = 1
            var tab = page()
            verify(!findChild(tab, "barsPerLine").enabled)
            var spacing = findChild(tab, "spacing")
            spacing.activated(1)
            compare(pstMgr.log[pstMgr.log.length - 1], "partTypeChanged 1")
            findChild(tab, "barNumbers").activated(1)
            compare(pstMgr.log[pstMgr.log.length - 1], "partNoTypeChanged 2")
            var bars = findChild(tab, "barsPerLine")
            bars.increase()
            bars.valueModified()
            compare(pstMgr.log[pstMgr.log.length - 1], "partCountChanged 5")
        }

        function test_stavesChoice_data() {
            return [
                { tag: "default mode", mode: 2, index: 0 },
                { tag: "song staves", mode: 3, index: 0 },
                { tag: "every note track", mode: 21, index: 1 },
            ]
        }
        function test_stavesChoice(data) {
            pstMgr.viewMode = data.mode
            var tab = page()
            var staves = findChild(tab, "staves")
            compare(staves.currentIndex, data.index)
            compare(staves.count, 2)
            var other = 1 - data.index
            staves.activated(other)
            compare(pstMgr.log[pstMgr.log.length - 1], "staffViewModeChanged " + (other === 1 ? 21 : 3))
            compare(staves.currentIndex, other)
        }

        function test_refusedStavesChoiceShowsTheStavesInForce() {
            pstMgr.refuseViewMode = true
            var tab = page()
            var staves = findChild(tab, "staves")
            staves.currentIndex = 1
            staves.activated(1)
            compare(pstMgr.log[pstMgr.log.length - 1], "staffViewModeChanged 21")
            compare(staves.currentIndex, 0)
            compare(staves.currentText, "Hands or Melody")
        }

        function test_noteSizeButtonsZoom() {
            var tab = page()
            mouseClick(findChild(tab, "noteSizeUp"))
            compare(pstMgr.log[0], "musicNoteSizeIncreased 1.1")
            compare(findChild(tab, "noteSize").value, 33)
        }

        // Ten quick clicks, each pair a double click as the window system reports it: ten steps.
        function test_noteSizeButtonsTakeEveryQuickClick_data() {
            return [{ tag: "up", button: "noteSizeUp", scale: "1.1" }, { tag: "down", button: "noteSizeDown", scale: "0.9" }]
        }
        function test_noteSizeButtonsTakeEveryQuickClick(data) {
            var tab = page()
            for (var pair = 0; pair < 5; ++pair) mouseDoubleClickSequence(findChild(tab, data.button))
            compare(pstMgr.log.length, 10)
            for (var i = 0; i < 10; ++i) compare(pstMgr.log[i], "musicNoteSizeIncreased " + data.scale)
        }

        // The slider shows the size in force, the small ones the "-" reaches too.
        function test_sliderShowsASmallSize() {
            pstMgr.noteSize = 7
            compare(findChild(page(), "noteSize").value, 7)
        }

        function test_pickedColourGoesToItsSetter() {
            var tab = page()
            mouseClick(findChild(tab, "lyricColour"))
            var popup = tab.colorPicker
            tryVerify(function() { return popup.opened })
            compare(popup.picker.title, "Lyrics")
            popup.picker.color = "#123456"
            mouseClick(findChild(popup.picker, "colorPickerOk"))
            compare(pstMgr.log[pstMgr.log.length - 1], "setLyricColor #123456")
            tryVerify(function() { return !popup.visible })
            verify(Qt.colorEqual(findChild(tab, "lyricColour").swatch, "#123456"))
        }

        function test_keySignatureColourFollowsItsSwitch() {
            pstMgr.keySigned = false
            var tab = page()
            var button = findChild(tab, "keySignColour")
            verify(!button.enabled)
            mouseClick(findChild(tab, "keySigned"))
            compare(pstMgr.log[0], "setKeySign true")
            verify(button.enabled)
        }
    }
}
