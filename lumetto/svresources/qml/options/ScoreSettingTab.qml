// Score settings: the sizes of notes, lyrics, chords, fingering and dynamics, their colours and
// the key signature's, bar numbers, measure spacing, bars per line and the staves shown.
import QtQuick 2.15
import QtQuick.Controls 2.15

OptionPage {
    id: scoreTab
    objectName: "scoreSettingTab"
    property ColorPickerPopup colorPicker: null

    // Engine view modes: the song's own staves (hands or melody) and every note track.
    readonly property int songStavesMode: 3
    readonly property int noteTracksMode: 21

    // The settings as the manager holds them.
    function refresh() {
        noteSize.value = pstMgr.getStaffNoteSize()
        lyricSize.value = pstMgr.getStaffLyricSize()
        chordSize.value = pstMgr.getStaffCodeSize()
        fingerSize.value = pstMgr.getStaffFingerSize()
        dynMarkSize.value = pstMgr.getStaffDynMarkSize()
        barNumbers.currentIndex = Math.max(0, pstMgr.getPartNoType() - 1)
        spacing.currentIndex = pstMgr.getPartType()
        barsPerLine.value = pstMgr.getPartCount()
        staves.currentIndex = pstMgr.getStaffViewMode() === noteTracksMode ? 1 : 0
        lyricColour.swatch = pstMgr.getLyricColor()
        chordColour.swatch = pstMgr.getCodeColor()
        fingerColour.swatch = pstMgr.getFingerColor()
        dynMarkColour.swatch = pstMgr.getDynMarkColor()
        keySignColour.swatch = pstMgr.getKeySignColor()
        keySigned.checked = pstMgr.isKeySigned()
    }
    onVisibleChanged: if (visible) refresh()
    Component.onCompleted: refresh()

    function pick(button, title, setter) {
        if (colorPicker) colorPicker.openFor(title, button.swatch, function(name) {
            setter(name)
            scoreTab.refresh()
        })
    }

    OptionColumn {
        id: sizes

        SectionTitle { text: wordset.pst_sizes }
        OptionRow {
            label: wordset.pst_note_size
            SizeSlider {
                id: noteSize; objectName: "noteSize"; from: 1; to: 100
                onMoved: pstMgr.musicNoteSizeChanged(value)
            }
            RoundButton {
                objectName: "noteSizeDown"; text: "\u2212"
                onClicked: { pstMgr.musicNoteSizeIncreased(0.9); scoreTab.refresh() }
                // The second click of a quick pair comes as a double click: it steps too.
                onDoubleClicked: { pstMgr.musicNoteSizeIncreased(0.9); scoreTab.refresh() }
            }
            RoundButton {
                objectName: "noteSizeUp"; text: "+"
                onClicked: { pstMgr.musicNoteSizeIncreased(1.1); scoreTab.refresh() }
                onDoubleClicked: { pstMgr.musicNoteSizeIncreased(1.1); scoreTab.refresh() }
            }
        }
        OptionRow {
            label: wordset.pst_lyric_size
            SizeSlider { id: lyricSize; objectName: "lyricSize"; from: 0; to: 10; onMoved: pstMgr.lyricSizeChanged(value) }
        }
        OptionRow {
            label: wordset.pst_chord_size
            SizeSlider { id: chordSize; objectName: "chordSize"; from: 0; to: 10; onMoved: pstMgr.codeSizeChanged(value) }
        }
        OptionRow {
            label: wordset.pst_finger_size
            SizeSlider { id: fingerSize; objectName: "fingerSize"; from: 0; to: 10; onMoved: pstMgr.fingerSizeChanged(value) }
        }
        OptionRow {
            label: wordset.pst_dyn_mark_size
            SizeSlider { id: dynMarkSize; objectName: "dynMarkSize"; from: 0; to: 10; onMoved: pstMgr.dynMarkSizeChanged(value) }
        }

        SectionTitle { text: wordset.pst_layout }
        OptionRow {
            label: wordset.pst_bar_numbers
            ComboBox {
                id: barNumbers; objectName: "barNumbers"; width: 280
                model: [wordset.pst_bar_no_system_start, wordset.pst_bar_no_every_bar]
                onActivated: pstMgr.partNoTypeChanged(index + 1)
            }
        }
        OptionRow {
            label: wordset.pst_spacing
            ComboBox {
                id: spacing; objectName: "spacing"; width: 280
                model: [wordset.pst_auto_spacing, wordset.pst_number_of_bars]
                onActivated: pstMgr.partTypeChanged(index)
            }
        }
        OptionRow {
            label: wordset.pst_bars_per_line
            SpinBox {
                id: barsPerLine; objectName: "barsPerLine"; from: 2; to: 7
                enabled: spacing.currentIndex === 1
                onValueModified: pstMgr.partCountChanged(value)
            }
        }
        OptionRow {
            label: wordset.pst_staves
            ComboBox {
                id: staves; objectName: "staves"; width: 280
                model: [wordset.pst_staves_hands, wordset.pst_staves_note_tracks]
                onActivated: {
                    pstMgr.staffViewModeChanged(index === 1 ? scoreTab.noteTracksMode : scoreTab.songStavesMode)
                    scoreTab.refresh()
                }
            }
        }
    }

    OptionColumn {
        id: colours

        SectionTitle { text: wordset.pst_colors }
        OptionRow {
            label: wordset.pst_lyric_size
            ColorButton {
                id: lyricColour; objectName: "lyricColour"
                onClicked: scoreTab.pick(this, wordset.pst_lyric_size, function(name) { pstMgr.setLyricColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_chord_size
            ColorButton {
                id: chordColour; objectName: "chordColour"
                onClicked: scoreTab.pick(this, wordset.pst_chord_size, function(name) { pstMgr.setCodeColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_finger_size
            ColorButton {
                id: fingerColour; objectName: "fingerColour"
                onClicked: scoreTab.pick(this, wordset.pst_finger_size, function(name) { pstMgr.setFingerColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_dyn_mark_size
            ColorButton {
                id: dynMarkColour; objectName: "dynMarkColour"
                onClicked: scoreTab.pick(this, wordset.pst_dyn_mark_size, function(name) { pstMgr.setDynMarkColor(name) })
            }
        }
        OptionRow {
            label: wordset.pst_key_signature
            Switch {
                id: keySigned; objectName: "keySigned"
                onToggled: pstMgr.setKeySign(checked)
            }
            ColorButton {
                id: keySignColour; objectName: "keySignColour"
                enabled: keySigned.checked
                onClicked: scoreTab.pick(this, wordset.pst_key_signature, function(name) { pstMgr.setKeySignColor(name) })
            }
        }
    }
}
