import QtQuick 2.15
import QtTest 1.2
import "qrc:/svresources/qml/words"

// Print: the lyric and repeat-bar choices, Print only with a song, then the PDF's path and an
// Open button that hands it to the manager.
Item {
    id: root
    width: 1200; height: 700

    Variables { id: wordset }
    QtObject {
        id: pstMgr
        property var log: []
        property bool open: true
        property string path: ""
        property string title: "Demo"
        function note(text) { log = log.concat([text]) }
        function isMidiOpened() { return open }
        function getCurSongLabel() { return title }
        property string composer: "Anon"
        property int number: 12
        function getCurSongComposer() { return composer }
        function getCurListSongNo() { return number }
        function getPrintFilePath() { return path }
        property int lyricsChoice: 0
        property int repeatChoice: 0
        function getPrintLyricsChoice() { return lyricsChoice }
        function getPrintRepeatBarsChoice() { return repeatChoice }
        function showLyricInPrint(i) { note("showLyricInPrint " + i); lyricsChoice = i }
        function doDodoriInPrint(i) { note("doDodoriInPrint " + i); repeatChoice = i }
        function printStaff() { note("printStaff"); path = "/data/Print/Demo.pdf"; return false }
        function openPrintFile() { note("openPrintFile"); return true }
    }

    TestCase {
        name: "PrintSettingTab"
        when: windowShown

        function page() {
            var component = Qt.createComponent("qrc:/svresources/qml/options/PrintSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            pstMgr.log = []
            return createTemporaryObject(component, root, { width: 1200, height: 700 })
        }

        function test_choicesStartAtTheirFirstEntry() {
            pstMgr.open = true
            pstMgr.lyricsChoice = 0
            pstMgr.repeatChoice = 0
            var tab = page()
            compare(findChild(tab, "printLyrics").currentText, "Show")
            compare(findChild(tab, "printRepeatBars").currentText, "Use")
            findChild(tab, "printLyrics").activated(1)
            findChild(tab, "printRepeatBars").activated(1)
            compare(pstMgr.log, ["showLyricInPrint 1", "doDodoriInPrint 1"])
            compare(findChild(tab, "printSong").text, "12. Demo  \u2013  Anon")
        }

        // A page opened again shows the choices the manager holds.
        function test_choicesShowWhatTheManagerHolds() {
            pstMgr.lyricsChoice = 1
            pstMgr.repeatChoice = 1
            var tab = page()
            compare(findChild(tab, "printLyrics").currentText, "Hide")
            compare(findChild(tab, "printRepeatBars").currentText, "Not Use")
        }

        function test_printThenOpen() {
            pstMgr.open = true
            pstMgr.path = ""
            var tab = page()
            verify(!findChild(tab, "printedFile").visible)
            mouseClick(findChild(tab, "printButton"))
            compare(pstMgr.log, ["printStaff"])
            verify(findChild(tab, "printedFile").visible)
            compare(findChild(tab, "printedPath").text, "  /data/Print/Demo.pdf  ")
            mouseClick(findChild(tab, "printOpen"))
            compare(pstMgr.log, ["printStaff", "openPrintFile"])
        }

        // The page names the song the bar names: a file from disk has no list number or composer.
        function test_aSongFromDiskIsNamedByItsLabel() {
            pstMgr.open = true
            pstMgr.title = "demo"
            pstMgr.composer = ""
            pstMgr.number = 0
            compare(findChild(page(), "printSong").text, "demo")
            pstMgr.title = "Demo"
            pstMgr.composer = "Anon"
            pstMgr.number = 12
        }

        function test_noSongNoPrint() {
            pstMgr.open = false
            pstMgr.path = ""
            var tab = page()
            verify(!findChild(tab, "printButton").enabled)
            compare(findChild(tab, "printSong").text, wordset.pst_no_song)
        }
    }
}
