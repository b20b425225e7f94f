// One labelled text field of the account pages; masked fields take the password signs only.
import QtQuick 2.15
import QtQuick.Controls 2.15

Column {
    id: field
    property alias label: caption.text
    property alias text: input.text
    property alias input: input
    property bool masked: false
    property var validator: null
    spacing: 4
    width: 320

    Label { id: caption; color: "#b8bfd0"; font.pixelSize: 13 }
    TextField {
        id: input
        width: field.width
        color: "white"
        selectByMouse: true
        echoMode: field.masked ? TextInput.Password : TextInput.Normal
        validator: field.masked ? passwordSigns : field.validator
        background: Rectangle { color: "#1f2433"; radius: 4; border.color: input.activeFocus ? "#f0c85a" : "#4a5268" }
        RegularExpressionValidator { id: passwordSigns; regularExpression: /#?[~!@#$%^&*()_+<>,.\/0-9a-zA-Z]*/ }
    }
}
