// The settings page: one tab per settings area.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../effects"

Item {
    id: settings
    implicitWidth: 640
    implicitHeight: 560
    // 0 effects, 1 language, 2 casting
    property alias currentTab: tabs.currentIndex

    TabBar {
        id: tabs
        anchors { left: parent.left; right: parent.right; top: parent.top }
        TabButton { text: wordset.pst_audio_effect; width: implicitWidth + 24 }
        TabButton { text: wordset.pst_language; width: implicitWidth + 24 }
        TabButton { text: wordset.pst_cast; width: implicitWidth + 24 }
    }
    Item {
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom }
        AudioEffectSettingTabView {
            objectName: "AudioEffectSettingTabView"
            anchors.fill: parent
            visible: tabs.currentIndex === 0
        }
        LanguageSettingTab {
            objectName: "LanguageSettingTab"
            anchors.fill: parent
            visible: tabs.currentIndex === 1
        }
        CastSettingTab {
            objectName: "CastSettingTab"
            anchors.fill: parent
            visible: tabs.currentIndex === 2
        }
    }
}
