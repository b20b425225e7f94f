// The settings pages: sound, instruments, effects, MIDI input, language and casting, chosen on
// the left. Effects, language and casting share one tabbed view.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "sound"
import "settings"

Rectangle {
    id: settingsPage
    color: "#2b2f3d"
    property alias currentSection: sections.currentIndex

    ListView {
        id: sections
        objectName: "settingSections"
        width: 190
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left; topMargin: 10 }
        model: [wordset.pst_sound, wordset.pst_instrument, wordset.pst_audio_effect, wordset.pst_midi_input,
                wordset.pst_language, wordset.pst_cast]
        currentIndex: 0
        onCurrentIndexChanged: {
            if (currentIndex === 2) settingTabs.currentTab = 0
            else if (currentIndex >= 4) settingTabs.currentTab = currentIndex - 3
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
            visible: sections.currentIndex === 2 || sections.currentIndex >= 4
        }
        Loader {
            anchors.fill: parent
            active: sections.currentIndex === 3
            visible: active
            source: "MidiInSetting.qml"
        }
        WarningDlg { id: warningDlg }
        HighSoundDlg { id: highSoundDlg }
    }
}
