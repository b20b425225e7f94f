// The books of a category ("categoryViewModel"): the service's cover over the local one, which
// shows until the service's has loaded (or for good when it is refused, see PictureProvider).
// A click opens the book's songs.
import QtQuick 2.15
import QtQuick.Controls 2.15

GridView {
    id: grid
    objectName: "CategoryItemView"
    signal bookChosen(string fnum1, string name)
    property string serviceRoot: ""
    clip: true
    cellWidth: 170
    cellHeight: 250
    model: categoryViewModel
    delegate: Item {
        width: grid.cellWidth
        height: grid.cellHeight
        Image {
            id: localCover
            objectName: "localCover"
            anchors { top: parent.top; topMargin: 8; horizontalCenter: parent.horizontalCenter }
            width: 150; height: 198
            sourceSize: Qt.size(width, height)
            source: pstMgr.getDefaultCateImagePath(fnum1)
            visible: remoteCover.status !== Image.Ready
        }
        Image {
            id: remoteCover
            anchors.fill: localCover
            objectName: "remoteCover"
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(width, height)
            source: grid.serviceRoot.length > 0
                    ? "image://picture/" + encodeURIComponent(grid.serviceRoot + "user/piano/_xml/category_file.jsp?f_num1="
                                                              + encodeURIComponent(fnum1)) : ""
            visible: status === Image.Ready
        }
        Label {
            anchors { top: localCover.bottom; topMargin: 6; left: parent.left; right: parent.right; margins: 8 }
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: ftit1
            color: "#dde2ee"
            elide: Text.ElideRight
        }
        MouseArea {
            anchors.fill: parent
            onClicked: grid.bookChosen(fnum1, ftit1)
        }
    }
}
