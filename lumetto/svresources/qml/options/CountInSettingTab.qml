// Count-in and metronome: the play cursor and its delay, the count-in, the start delay, the
// section count-in and the metronome's sound, volume and range.
import QtQuick 2.15
import QtQuick.Controls 2.15

OptionPage {
    id: countInTab
    objectName: "countInSettingTab"
    property ColorPickerPopup colorPicker: null

    function refresh() {
        tick.checked = pstMgr.isTickEnable()
        tickType.currentIndex = pstMgr.getTickType()
        tickColour.swatch = tickType.currentIndex === 0 ? pstMgr.getBeatColor() : pstMgr.getTickColor()
        cursorDelay.currentIndex = -1
        cursorDelay.editText = pstMgr.getPlayCursorDelay() + " ms"
        countIn.checked = pstMgr.isCountInEnable()
        countInType.currentIndex = pstMgr.getCountInType()
        countInVolume.value = pstMgr.getCountInVolume()
        startDelay.checked = pstMgr.isCountInDelayEnable()
        delaySeconds.value = pstMgr.getDelayDuration()
        sectCountIn.checked = pstMgr.isSectCountInEnable()
        metronomeSound.currentIndex = pstMgr.getMetronomeSound()
        toEnd.checked = pstMgr.isMetronomeToEnd()
        loopToEnd.checked = pstMgr.isLoopMetronomeToEnd()
    }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    OptionColumn {
        id: cursor

        SectionTitle { text: wordset.pst_play_cursor }
        OptionRow {
            label: wordset.pst_show_cursor
            Switch { id: tick; objectName: "tickEnabled"; onToggled: pstMgr.enableTick(checked) }
        }
        OptionRow {
            label: wordset.pst_cursor_type
            ComboBox {
                id: tickType; objectName: "tickType"; width: 200
                model: [wordset.pst_cursor_beat, wordset.pst_cursor_flow]
                onActivated: { pstMgr.setTickType(index); countInTab.refresh() }
            }
        }
        OptionRow {
            label: wordset.pst_cursor_color
            ColorButton {
                id: tickColour; objectName: "tickColour"
                // The colour of the cursor of the chosen type.
                onClicked: if (countInTab.colorPicker) countInTab.colorPicker.openFor(wordset.pst_cursor_color, swatch,
                    function(name) {
                        if (tickType.currentIndex === 0) pstMgr.setBeatColor(name)
                        else pstMgr.setTickColor(name)
                        countInTab.refresh()
                    })
            }
        }
        OptionRow {
            label: wordset.pst_cursor_delay
            RoundButton {
                objectName: "cursorDelayDown"; text: "\u2212"
                onClicked: { pstMgr.increasePlayCursorDelay(false); countInTab.refresh() }
                // The second click of a quick pair comes as a double click: it steps too.
                onDoubleClicked: { pstMgr.increasePlayCursorDelay(false); countInTab.refresh() }
            }
            // A chosen step is an index (-1000 ms + 100 ms each); a typed text is read as ms.
            ComboBox {
                id: cursorDelay; objectName: "cursorDelay"; width: 150
                editable: true
                model: { var steps = []; for (var i = 0; i <= 20; ++i) steps.push((i * 100 - 1000) + " ms"); return steps }
                onActivated: { pstMgr.setPlayCursorDelay(index); countInTab.refresh() }
                onAccepted: { pstMgr.setPlayCursorDelay(editText); countInTab.refresh() }
            }
            RoundButton {
                objectName: "cursorDelayUp"; text: "+"
                onClicked: { pstMgr.increasePlayCursorDelay(true); countInTab.refresh() }
                onDoubleClicked: { pstMgr.increasePlayCursorDelay(true); countInTab.refresh() }
            }
        }

        SectionTitle { text: wordset.pst_metronome }
        OptionRow {
            label: wordset.pst_metronome_sound
            ComboBox {
                id: metronomeSound; objectName: "metronomeSound"; width: 240
                model: [wordset.pst_sound_cowbell, wordset.pst_sound_hihat, wordset.pst_sound_click]
                onActivated: pstMgr.setMetronomeSound(index)
            }
        }
        OptionRow {
            label: wordset.pst_volume
            SizeSlider {
                id: countInVolume; objectName: "countInVolume"; from: 0; to: 127
                onMoved: pstMgr.setCountInVolume(value)
            }
        }
        OptionRow {
            label: wordset.pst_metronome_to_end
            Switch { id: toEnd; objectName: "metronomeToEnd"; onToggled: pstMgr.setMetronomeToEnd(checked) }
        }
        OptionRow {
            label: wordset.pst_loop_metronome_to_end
            Switch { id: loopToEnd; objectName: "loopMetronomeToEnd"; onToggled: pstMgr.setLoopMetronomeToEnd(checked) }
        }
    }

    OptionColumn {
        id: counting

        SectionTitle { text: wordset.pst_count_in }
        OptionRow {
            label: wordset.pst_count_in_before_play
            Switch { id: countIn; objectName: "countInEnabled"; onToggled: pstMgr.enableCountIn(checked) }
        }
        OptionRow {
            label: wordset.pst_count_in_length
            ComboBox {
                id: countInType; objectName: "countInType"; width: 160
                model: [wordset.pst_one_bar, wordset.pst_two_bars]
                onActivated: pstMgr.setCountInType(index)
            }
        }
        OptionRow {
            label: wordset.pst_sect_count_in
            Switch { id: sectCountIn; objectName: "sectCountIn"; onToggled: pstMgr.enableSectCountIn(checked) }
        }
        OptionRow {
            label: wordset.pst_start_delay
            Switch { id: startDelay; objectName: "startDelay"; onToggled: pstMgr.enableCountInDelay(checked) }
            SpinBox {
                id: delaySeconds; objectName: "delaySeconds"; from: 1; to: 10
                enabled: startDelay.checked
                textFromValue: function(value) { return value + " s" }
                onValueModified: pstMgr.setDelayDuration(value)
            }
        }
    }
}
