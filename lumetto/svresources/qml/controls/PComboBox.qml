// A combo box over comboModel; with bGeneral false each entry shows the model's "name" role.
// curIndex follows the user's choice.
import QtQuick 2.15
import QtQuick.Controls 2.15

ComboBox {
    id: combo
    property var comboModel
    property bool bGeneral: true
    property int curIndex: 0

    model: comboModel
    textRole: bGeneral ? "" : "name"
    currentIndex: curIndex
    implicitWidth: 240
    onActivated: curIndex = index
}
