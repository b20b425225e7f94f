// The settings pages: sound, instruments, effects, MIDI input, language, casting, score,
// keyboard, count-in and metronome, practice and print, chosen on the left. Effects, language
// and casting share one tabbed view.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "sound"
import "settings"
import "options"

Rectangle {
    id: settingsPage
    color: "#2b2f3d"
    property alias currentSection: sections.currentIndex
    property alias colorPicker: colorPicker
    signal keyboardToggled()

    ListView {
        id: sections
        objectName: "settingSections"
        width: 190
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left; topMargin: 10 }
        model: [wordset.pst_sound, wordset.pst_instrument, wordset.pst_audio_effect, wordset.pst_midi_input,
                wordset.pst_language, wordset.pst_cast, wordset.pst_score, wordset.pst_keyboard,
                wordset.pst_count_in_metronome, wordset.pst_practice, wordset.pst_print]
        currentIndex: 0
        onCurrentIndexChanged: {
            if (currentIndex === 2) settingTabs.currentTab = 0
            else if (currentIndex === 4 || currentIndex === 5) settingTabs.currentTab = currentIndex - 3
        }
        delegate: ItemDelegate {
            width: sections.width
            text: modelData
            highlighted: ListView.isCurrentItem
            palette.text: "white"
            palette.windowText: "white"
            onClicked: sections.currentIndex = index
        }
    }

    Rectangle {
        id: pane
        anchors { top: parent.top; bottom: parent.bottom; left: sections.right; right: parent.right; margins: 10 }
        color: "#f4f5f8"
        radius: 6
        clip: true

        VolumeSettingTab {
            objectName: "VolumeSettingTab"
            anchors.fill: parent
            visible: sections.currentIndex === 0
            onOpenWarning: warningDlg.open()
            onOpenDownloadQuestion: highSoundDlg.open()
        }
        Loader {
            anchors.fill: parent
            active: sections.currentIndex === 1
            visible: active
            sourceComponent: InstrumnetSettingTab { }
        }
        SettingTabView {
            id: settingTabs
            objectName: "SettingTabView"
            anchors.fill: parent
            visible: sections.currentIndex === 2 || sections.currentIndex === 4 || sections.currentIndex === 5
        }
        Loader {
            anchors.fill: parent
            active: sections.currentIndex === 3
            visible: active
            source: "MidiInSetting.qml"
        }
        ScoreSettingTab {
            anchors.fill: parent
            visible: sections.currentIndex === 6
            colorPicker: colorPicker
        }
        KeyboardSettingTab {
            anchors.fill: parent
            visible: sections.currentIndex === 7
            colorPicker: colorPicker
            onKeyboardToggled: settingsPage.keyboardToggled()
        }
        CountInSettingTab {
            anchors.fill: parent
            visible: sections.currentIndex === 8
            colorPicker: colorPicker
        }
        PracticeSettingTab {
            anchors.fill: parent
            visible: sections.currentIndex === 9
            colorPicker: colorPicker
        }
        PrintSettingTab {
            anchors.fill: parent
            visible: sections.currentIndex === 10
        }
        WarningDlg { id: warningDlg }
        HighSoundDlg { id: highSoundDlg }
    }
    ColorPickerPopup { id: colorPicker }
}
