// Practice settings: play mode, edit mode, the note values of quantizing and of the match
// windows, and the colours of the result.
import QtQuick 2.15
import QtQuick.Controls 2.15

Flickable {
    id: practiceTab
    objectName: "practiceSettingTab"
    property ColorPickerPopup colorPicker: null
    contentHeight: Math.max(modes.height, colours.height) + 32
    contentWidth: width
    clip: true

    // The engine's edit modes 1, 7 and 0 are the edit choices 0, 1 and 2.
    function editChoice(engineMode) { return engineMode === 1 ? 0 : engineMode === 7 ? 1 : 2 }

    // The kept practice mode (play mode times ten plus the edit choice) shows once there is
    // one; until then the modes in use.
    function refresh() {
        var mode = pstMgr.getRtMode()
        playMode.currentIndex = mode >= 10 ? Math.floor(mode / 10) : pstMgr.getPlayMode()
        editMode.currentIndex = mode >= 10 ? mode % 10 : editChoice(pstMgr.getRtEditMode())
        timeForMatch.currentIndex = choice(pstMgr.getTimeForMatch())
        delayForMatch.currentIndex = choice(pstMgr.getDelayForMatch())
        quantizing.currentIndex = choice(pstMgr.getQuantizing())
        duration.currentIndex = choice(pstMgr.getDuration())
        correctColour.swatch = pstMgr.getCorrectColor()
        rhythmColour.swatch = pstMgr.getRhythmColor()
        pitchColour.swatch = pstMgr.getPitchColor()
    }
    // Choice 0 follows the practice level (the manager's index 4, which names no note value);
    // choices 1 to 3 are the note values of the indices 0 to 2.
    readonly property int byLevel: 4
    function choice(index) { return index >= 0 && index <= 2 ? index + 1 : 0 }
    function index(choice) { return choice === 0 ? byLevel : choice - 1 }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    function pick(button, title, setter) {
        if (colorPicker) colorPicker.openFor(title, button.swatch, function(name) {
            setter(name)
            practiceTab.refresh()
        })
    }

    readonly property var noteValues: [wordset.pst_by_level, "1/8", "1/16", "1/32"]

    Column {
        id: modes
        x: 16; y: 12
        spacing: 8

        SectionTitle { text: wordset.pst_practice }
        OptionRow {
            label: wordset.pst_play_mode
            ComboBox {
                id: playMode; objectName: "playMode"; width: 220
                model: [wordset.pst_off, wordset.pst_right_hand, wordset.pst_both]
                onActivated: pstMgr.setPlayMode(index)
            }
        }
        OptionRow {
            label: wordset.pst_edit_mode
            ComboBox {
                id: editMode; objectName: "editMode"; width: 220
                model: [wordset.pst_right_hand, wordset.pst_both, wordset.pst_off]
                onActivated: pstMgr.setRtEditMode(index)
            }
        }

        SectionTitle { text: wordset.pst_matching }
        OptionRow {
            label: wordset.pst_time_for_match
            ChoiceBox {
                id: timeForMatch; objectName: "timeForMatch"; width: 200
                model: practiceTab.noteValues
                onActivated: pstMgr.setTimeForMatch(practiceTab.index(index))
            }
        }
        OptionRow {
            label: wordset.pst_delay_for_match
            ChoiceBox {
                id: delayForMatch; objectName: "delayForMatch"; width: 200
                model: practiceTab.noteValues
                onActivated: pstMgr.setDelayForMatch(practiceTab.index(index))
            }
        }
        OptionRow {
            label: wordset.pst_quantizing
            ChoiceBox {
                id: quantizing; objectName: "quantizing"; width: 200
                model: practiceTab.noteValues
                onActivated: pstMgr.setQuantizing(practiceTab.index(index))
            }
        }
        OptionRow {
            label: wordset.pst_duration
            ChoiceBox {
                id: duration; objectName: "duration"; width: 200
                model: practiceTab.noteValues
                onActivated: pstMgr.setDuration(practiceTab.index(index))
            }
        }
    }

    Column {
        id: colours
        x: modes.x + modes.width + 48; y: 12
        width: practiceTab.width - x - 16
        spacing: 8

        SectionTitle { text: wordset.pst_result_colors }
        OptionRow {
            label: wordset.pst_correct_note
            ColorButton {
                id: correctColour; objectName: "correctColour"
                onClicked: practiceTab.pick(this, wordset.pst_correct_note, function(name) { pstMgr.setCorrectColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_rhythm_note
            ColorButton {
                id: rhythmColour; objectName: "rhythmColour"
                onClicked: practiceTab.pick(this, wordset.pst_rhythm_note, function(name) { pstMgr.setRhythmColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_wrongpitch_note
            ColorButton {
                id: pitchColour; objectName: "pitchColour"
                onClicked: practiceTab.pick(this, wordset.pst_wrongpitch_note, function(name) { pstMgr.setPitchColor(name) })
            }
        }
    }
}
