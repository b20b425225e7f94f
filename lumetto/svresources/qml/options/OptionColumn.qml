// A group of settings rows under its title: as wide as its widest row, at most as wide as the
// page offers, where its rows fold.
import QtQuick 2.15

Column {
    property real availableWidth: parent ? parent.width : 0
    spacing: 8
}
