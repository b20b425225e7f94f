// Print: lyrics and repeat bars in the printout, the Print button, then the PDF's path with
// an Open button.
import QtQuick 2.15
import QtQuick.Controls 2.15

OptionPage {
    id: printTab
    objectName: "printSettingTab"
    property string printedPath: pstMgr.getPrintFilePath()

    function refresh() {
        var open = pstMgr.isMidiOpened()
        // The song the bar names: a replayed run's, the list song, or the file opened from disk.
        var title = open ? pstMgr.getCurSongLabel() : ""
        var composer = open ? pstMgr.getCurSongComposer() : ""
        var number = open ? pstMgr.getCurListSongNo() : 0
        song.text = !open ? wordset.pst_no_song
                  : (number > 0 ? number + ". " : "") + (title.length > 0 ? title : wordset.pst_print_untitled)
                    + (composer.length > 0 ? "  \u2013  " + composer : "")
        printButton.enabled = open
        lyrics.currentIndex = pstMgr.getPrintLyricsChoice()
        repeatBars.currentIndex = pstMgr.getPrintRepeatBarsChoice()
        printedPath = pstMgr.getPrintFilePath()
    }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    OptionColumn {
        id: column
        width: availableWidth

        SectionTitle { text: wordset.pst_print }
        Label {
            id: song; objectName: "printSong"
            width: parent.width
            color: "#222222"; font.pixelSize: 15
            elide: Text.ElideRight
        }
        OptionRow {
            label: wordset.pst_lyric_size
            ComboBox {
                id: lyrics; objectName: "printLyrics"; width: 200
                model: [wordset.pst_show, wordset.pst_hide]
                onActivated: pstMgr.showLyricInPrint(index)
            }
        }
        OptionRow {
            label: wordset.pst_repeat_bars
            ComboBox {
                id: repeatBars; objectName: "printRepeatBars"; width: 200
                model: [wordset.pst_use, wordset.pst_not_use]
                onActivated: pstMgr.doDodoriInPrint(index)
            }
        }
        Button {
            id: printButton; objectName: "printButton"
            text: wordset.pst_print
            width: 200
            highlighted: true
            onClicked: {
                pstMgr.printStaff()
                printTab.refresh()
            }
        }
        Rectangle {
            objectName: "printedFile"
            visible: printTab.printedPath.length > 0
            width: parent.width
            height: printedRow.height + 20
            radius: 6
            color: "#e3ecf9"
            Row {
                id: printedRow
                x: 10; y: 10
                spacing: 12
                Label {
                    objectName: "printedPath"
                    width: column.width - openButton.width - 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: "  " + printTab.printedPath + "  "
                    color: "#1b1f2b"
                    font.pixelSize: 14
                    wrapMode: Text.WrapAnywhere
                }
                Button {
                    id: openButton; objectName: "printOpen"
                    text: wordset.pst_open
                    onClicked: pstMgr.openPrintFile()
                }
            }
        }
    }
}
