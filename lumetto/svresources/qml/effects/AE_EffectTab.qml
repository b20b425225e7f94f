// One tab of the Effects page: preset choice and on/off switch above the parameter list.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "../controls"

Item {
    id: tab
    property int fxType: 0
    property var presetModel
    property Component parameterList
    property alias presetCombo: presetCombo
    property alias fxSwitch: fxSwitch
    signal presetChosen(int index)

    Row {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 48
        spacing: 12
        Label {
            text: wordset.pst_preset_select
            anchors.verticalCenter: parent.verticalCenter
        }
        PComboBox {
            id: presetCombo
            objectName: "presetCombo"
            comboModel: tab.presetModel
            bGeneral: false
            curIndex: 0
            enabled: fxSwitch.checked
            anchors.verticalCenter: parent.verticalCenter
            onCurIndexChanged: if (curIndex !== -1) tab.presetChosen(curIndex)
        }
    }
    PSwitchDelegate {
        id: fxSwitch
        objectName: "fxSwitch"
        anchors { right: parent.right; verticalCenter: header.verticalCenter }
        checked: pstMgr.eqGetByPass(tab.fxType)
        onToggled: pstMgr.eqSetByPass(tab.fxType, checked)
    }
    Loader {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; topMargin: 8 }
        sourceComponent: tab.parameterList
        enabled: fxSwitch.checked
    }
}
