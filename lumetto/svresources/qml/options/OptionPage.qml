// A settings page: its groups side by side while the page is wide enough, else each under the
// one before, and the page scrolls when they are taller than it.
import QtQuick 2.15
import QtQuick.Controls 2.15

Flickable {
    id: page
    default property alias groups: groups.data
    contentWidth: width
    contentHeight: groups.height + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        objectName: page.objectName + "ScrollBar"
        policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    Flow {
        id: groups
        x: 16; y: 12
        width: page.width - 32
        spacing: 32
    }
}
