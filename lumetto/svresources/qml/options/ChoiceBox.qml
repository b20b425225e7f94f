// A drop-down whose choices carry names ("<objectName>Choice<index>"), so that a script can
// pick one as a user clicks it.
import QtQuick 2.15
import QtQuick.Controls 2.15

ComboBox {
    id: box
    delegate: ItemDelegate {
        objectName: box.objectName + "Choice" + index
        width: box.width
        text: modelData
        highlighted: box.highlightedIndex === index
    }
}
