// A colour picker over ColorComponents: hue, saturation, value and alpha sliders, the name,
// OK and Cancel.
import QtQuick 2.15
import QtQuick.Controls 2.15
import qmlColorComponents 1.0

Item {
    id: picker
    property alias color: components.color
    property string title: ""
    property bool forLeftHand: false
    signal accepted(string name)
    signal cancelled()
    width: 300
    height: fields.implicitHeight + 20

    ColorComponents { id: components }

    Rectangle { anchors.fill: parent; color: "#3a3a3a"; radius: 6 }

    Column {
        id: fields
        anchors { fill: parent; margins: 10 }
        spacing: 6

        Row {
            spacing: 10
            Rectangle {
                width: 40; height: 40; radius: 4
                color: components.color
                border.color: "white"
            }
            Column {
                Label { text: picker.title; color: "white"; font.bold: true }
                TextField {
                    id: nameField
                    objectName: "colorName"
                    width: 160
                    text: components.fullName
                    onEditingFinished: if (components.isValidColor(text)) components.color = text
                }
            }
        }

        Repeater {
            model: [
                { label: "H", prop: "hue" },
                { label: "S", prop: "saturation" },
                { label: "V", prop: "value" },
                { label: "A", prop: "alpha" }
            ]
            delegate: Row {
                spacing: 6
                Label { text: modelData.label; color: "white"; width: 14; anchors.verticalCenter: parent.verticalCenter }
                Slider {
                    width: 240
                    from: 0; to: 1
                    value: components[modelData.prop]
                    onMoved: components[modelData.prop] = value
                    background: Rectangle {
                        y: parent.topPadding + parent.availableHeight / 2 - 4
                        width: parent.availableWidth; height: 8; radius: 4
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: modelData.prop === "hue" ? components.hsva(0, 1, 1)
                                : modelData.prop === "saturation" ? components.hsva(components.hue, 0, components.value)
                                : modelData.prop === "value" ? components.hsva(components.hue, components.saturation, 0)
                                : "transparent" }
                            GradientStop { position: 0.5; color: modelData.prop === "hue" ? components.hsva(0.5, 1, 1)
                                : components.hsva(components.hue, modelData.prop === "saturation" ? 0.5 : components.saturation,
                                                  modelData.prop === "value" ? 0.5 : components.value,
                                                  modelData.prop === "alpha" ? 0.5 : 1) }
                            GradientStop { position: 1.0; color: modelData.prop === "hue" ? components.hsva(0.999, 1, 1)
                                : components.hsva(components.hue, modelData.prop === "saturation" ? 1 : components.saturation,
                                                  modelData.prop === "value" ? 1 : components.value) }
                        }
                    }
                }
            }
        }

        Row {
            spacing: 8
            Button { objectName: "colorPickerOk"; text: wordset.pst_ok; onClicked: picker.accepted(components.fullName) }
            Button { objectName: "colorPickerCancel"; text: wordset.pst_cancel; onClicked: picker.cancelled() }
        }
    }
}
