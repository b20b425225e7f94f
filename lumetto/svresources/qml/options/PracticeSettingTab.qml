// Practice settings: play mode, edit mode, the note values of quantizing and of the match
// windows, and the colours of the result.
import QtQuick 2.15
import QtQuick.Controls 2.15

OptionPage {
    id: practiceTab
    objectName: "practiceSettingTab"
    property ColorPickerPopup colorPicker: null

    // The engine's edit modes 1, 7 and 0 are the edit choices 0, 1 and 2.
    function editChoice(engineMode) { return engineMode === 1 ? 0 : engineMode === 7 ? 1 : 2 }

    // The practice mode practice starts with: its play mode ("Right Hand" 1, "Both" 2, as the
    // practice dialog reads it) and its edit choice (the units digit; the edit mode in use for a
    // mode of no practice).
    function refresh() {
        var mode = pstMgr.getRtMode()
        playMode.currentIndex = Math.floor(mode / 10) === 1 ? 0 : 1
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

    OptionColumn {
        id: modes

        SectionTitle { text: wordset.pst_practice }
        OptionRow {
            label: wordset.pst_play_mode
            ChoiceBox {
                id: playMode; objectName: "playMode"; width: 220
                // Play modes 1 and 2: practice always plays with one hand or both.
                model: [wordset.pst_right_hand, wordset.pst_both]
                onActivated: pstMgr.setPlayMode(index + 1)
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

    OptionColumn {
        id: colours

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
