// The Effects page: master equaliser and master reverb.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    property alias currentTab: tabs.currentIndex

    TabBar {
        id: tabs
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 6 }
        TabButton { text: wordset.pst_effect_equalizer }
        TabButton { text: wordset.pst_effect_reverb }
    }
    Item {
        anchors { left: parent.left; right: parent.right; top: tabs.bottom; bottom: parent.bottom; margins: 10 }
        AE_EqualizerTab {
            objectName: "AE_EqualizerTab"
            anchors.fill: parent
            visible: tabs.currentIndex === 0
        }
        AE_ReverbTab {
            objectName: "AE_ReverbTab"
            anchors.fill: parent
            visible: tabs.currentIndex === 1
        }
    }
}
