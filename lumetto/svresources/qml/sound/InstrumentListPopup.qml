// One list of the instrument picker: the lists stand side by side in the page that opens them,
// narrower when the page is, and within the window however the page is scrolled.
import QtQuick 2.15
import QtQuick.Controls 2.15

Popup {
    // 0 the families, 1 their instruments, 2 the sound library's names
    property int column: 0
    readonly property int gap: 8
    width: Math.min(240, ((parent ? parent.width : 760) - 4 * gap) / 3)
    height: 520
    x: gap + column * (width + gap)
    y: 40
    margins: gap
    modal: false
}
