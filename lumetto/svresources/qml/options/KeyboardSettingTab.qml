// The keyboard menu: show and scroll the keyboard, hand colours, note names, the melody's lit
// keys, and the keyboard's own instrument and volume.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../sound"

OptionPage {
    id: keyboardTab
    objectName: "keyboardSettingTab"
    property ColorPickerPopup colorPicker: null
    // The instrument picker's settings-page tab for the keyboard.
    readonly property int tabIndex: 7
    property bool positioned: false
    signal keyboardToggled()

    function refresh() {
        shown.checked = pstMgr.isKeyboardVisible()
        noteNames.checked = pstMgr.noteNameVisible()
        melody.checked = pstMgr.highLightMelody()
        // The buttons name the hand whose keys they colour (the manager's names are crossed).
        leftColour.swatch = pstMgr.getRightHandColor()
        rightColour.swatch = pstMgr.getLeftHandColor()
        instrument.text = pstMgr.getPianoProgram()
        volume.value = pstMgr.getPianoVolume()
        // The slider starts at middle C; later it stays where the user left it.
        var c4 = pstMgr.getPianoPosForC4()
        if (c4 >= 0 && !positioned) { position.value = c4; positioned = true }
    }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    function pick(button, title, setter) {
        if (colorPicker) colorPicker.openFor(title, button.swatch, function(name) {
            setter(name)
            keyboardTab.refresh()
        })
    }

    OptionColumn {
        id: column

        SectionTitle { text: wordset.pst_keyboard }
        OptionRow {
            label: wordset.pst_show_keyboard
            Switch {
                id: shown; objectName: "keyboardShown"
                onToggled: { pstMgr.setKeyboardVisible(checked); keyboardTab.keyboardToggled() }
            }
        }
        OptionRow {
            label: wordset.pst_keyboard_position
            Slider {
                id: position; objectName: "keyboardPosition"; width: 300
                from: 0; to: 100; stepSize: 1
                onMoved: pstMgr.setPianoX(Math.round(value))
            }
            Button {
                objectName: "keyboardMiddleC"
                text: wordset.pst_middle_c
                onClicked: {
                    var c4 = pstMgr.getPianoPosForC4()
                    if (c4 >= 0) { position.value = c4; pstMgr.setPianoX(c4) }
                }
            }
        }
        OptionRow {
            label: wordset.pst_note_names
            Switch { id: noteNames; objectName: "noteNames"; onToggled: pstMgr.setNoteNameVisible(checked) }
        }
        OptionRow {
            label: wordset.pst_light_melody
            Switch { id: melody; objectName: "lightMelody"; onToggled: pstMgr.setHighLightMelody(checked) }
        }
        OptionRow {
            label: wordset.pst_left_hand
            ColorButton {
                id: leftColour; objectName: "leftHandColour"
                onClicked: keyboardTab.pick(this, wordset.pst_left_hand, function(name) { pstMgr.setRightHandColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_right_hand
            ColorButton {
                id: rightColour; objectName: "rightHandColour"
                onClicked: keyboardTab.pick(this, wordset.pst_right_hand, function(name) { pstMgr.setLeftHandColor(name) })
            }
        }

        SectionTitle { text: wordset.pst_keyboard_sound }
        OptionRow {
            label: wordset.pst_instrument
            Button {
                id: instrument; objectName: "keyboardInstrument"
                width: 260
                onClicked: picker1.open()
            }
        }
        OptionRow {
            label: wordset.pst_volume
            SizeSlider {
                id: volume; objectName: "keyboardVolume"; from: 0; to: 100
                // 20 is the keyboard's own loudness.
                format: function(value) { return value * 5 + "%" }
                onMoved: pstMgr.setPianoVolume(value)
            }
        }
    }

    function closePicker() {
        picker1.close()
        picker2.close()
        picker3.close()
    }
    InstrumentSelectView1 { id: picker1; objectName: "keyboardPicker1"; onChosen: picker2.open(); onDismissed: keyboardTab.closePicker() }
    InstrumentSelectView2 { id: picker2; objectName: "keyboardPicker2"; onChosen: picker3.open(); onBack: picker1.open()
                           onDismissed: keyboardTab.closePicker() }
    InstrumentSelectView3 {
        id: picker3
        objectName: "keyboardPicker3"
        onBack: picker2.open()
        onDismissed: keyboardTab.closePicker()
        onChosen: {
            picker1.close()
            picker2.close()
            picker3.close()
            if (keyboardTab.tabIndex === 7) {
                instrument.text = name
                pstMgr.setPianoProgram(idx)
            }
        }
    }
}
