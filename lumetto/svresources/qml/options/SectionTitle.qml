// The heading over a group of settings.
import QtQuick 2.15
import QtQuick.Controls 2.15

Label {
    color: "#1b1f2b"
    font.pixelSize: 18
    font.bold: true
    topPadding: 6
    bottomPadding: 2
}
