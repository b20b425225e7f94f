// A practice run's score: correct notes, wrong rhythm and wrong pitch with the colours the
// score uses for them, "Keep" until the result has gone into the history, and "Close".
import QtQuick 2.15
import QtQuick.Controls 2.15

SteadyPopup {
    id: dialog
    property int score: 0
    property bool kept: false
    // A result with nothing to score against says so instead of a bare zero.
    property bool unscored: false
    signal keepClicked()

    modal: true
    padding: 20
    // Wide enough for its longest row's words, within the window.
    width: Math.min(Math.max(360, rowsWidth + leftPadding + rightPadding),
                    Overlay.overlay ? Overlay.overlay.width - 20 : 360)
    readonly property real rowsWidth: Math.ceil(Math.max(correctWords.advanceWidth, rhythmWords.advanceWidth,
                                                         pitchWords.advanceWidth)) + 14 + 48 + 2 * 10 + 2
    anchors.centerIn: Overlay.overlay
    background: Rectangle { color: "#2f3546"; radius: 10; border.color: "#4a5266" }

    function refresh() {
        score = pstMgr.getScore()
        unscored = pstMgr.isResultUnscored()
        rows.model = [
            { label: wordset.pst_correct_note, value: pstMgr.getCorrect(), colour: pstMgr.getCorrectColor() },
            { label: wordset.pst_rhythm_note, value: pstMgr.getWrongRhythm(), colour: pstMgr.getRhythmColor() },
            { label: wordset.pst_wrongpitch_note, value: pstMgr.getWrongPitch(), colour: pstMgr.getPitchColor() }
        ]
    }

    onAboutToShow: refresh()

    Label { id: rowFont; visible: false; font.pixelSize: 16 }
    TextMetrics { id: correctWords; font: rowFont.font; text: wordset.pst_correct_note }
    TextMetrics { id: rhythmWords; font: rowFont.font; text: wordset.pst_rhythm_note }
    TextMetrics { id: pitchWords; font: rowFont.font; text: wordset.pst_wrongpitch_note }

    contentItem: Column {
        spacing: 12
        Label {
            objectName: "scoreTitle"
            text: wordset.pst_points + "    " + dialog.score
            color: "white"
            font.pixelSize: 22
            font.bold: true
        }
        Label {
            objectName: "unscoredText"
            visible: dialog.unscored
            width: dialog.availableWidth
            wrapMode: Text.WordWrap
            text: wordset.pst_result_unscored
            color: "#ffb4a8"
            font.pixelSize: 16
        }
        Repeater {
            id: rows
            delegate: Row {
                objectName: "scoreRow" + index
                property alias rowLabel: label.text
                property alias rowValue: value.text
                property alias dotColour: dot.color
                spacing: 10
                width: dialog.availableWidth
                Rectangle {
                    id: dot
                    width: 14; height: 14; radius: 7
                    anchors.verticalCenter: parent.verticalCenter
                    color: modelData.colour
                }
                Label {
                    id: label
                    width: parent.width - dot.width - value.width - 2 * parent.spacing
                    text: modelData.label
                    color: "white"
                    font.pixelSize: 16
                    wrapMode: Text.WordWrap
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    id: value
                    width: 48
                    text: modelData.value
                    color: "white"
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignRight
                }
            }
        }
        // Keep (or the word that it is kept), and a way out without keeping.
        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter
            Button {
                objectName: "keepButton"
                visible: !dialog.kept
                text: wordset.pst_keep
                onClicked: dialog.keepClicked()
            }
            Label {
                objectName: "keptLabel"
                visible: dialog.kept
                text: wordset.pst_keeped
                color: "#8e96aa"
                font.pixelSize: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Button {
                objectName: "closeScoreButton"
                text: wordset.pst_close
                onClicked: dialog.close()
            }
        }
    }
}
