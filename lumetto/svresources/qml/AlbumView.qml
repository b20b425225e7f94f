// The album page ("albumViewModel"): a grid of albums with their pictures, press and hold to
// select, a click to open an album's songs; under it the bar to create, remove, rename and
// picture albums, with its dialogs.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: page
    objectName: "albumView"
    signal changeBook(string name)
    readonly property alias createDialog: createDialog
    readonly property alias renameDialog: renameDialog
    readonly property alias removeDialog: removeDialog
    readonly property alias noticeDialog: noticeDialog

    // The bar's buttons.
    function onCreateClicked() { createDialog.open() }
    function onRemoveClicked() {
        if (pstMgr.getSelectedAlbumCount() === 0) showNotice(wordset.pst_remove_album, wordset.pst_please_select_album)
        else removeDialog.open()
    }
    function onRenameClicked() {
        var count = pstMgr.getSelectedAlbumCount()
        if (count > 1) showNotice(wordset.pst_rename_album, wordset.pst_select_one_album)
        else if (count === 0) showNotice(wordset.pst_rename_album, wordset.pst_please_select_album)
        else renameDialog.open()
    }
    function onPictureClicked() {
        if (pstMgr.getSelectedAlbumCount() === 0)
            showNotice(wordset.pst_change_ablum_image, wordset.pst_please_select_album)
        else {
            // The system file dialog; an empty answer when it was cancelled.
            var url = pstMgr.chooseAlbumPicture()
            if (url.length > 0) pstMgr.changeAlbumPicture(url)
        }
    }
    function showNotice(title, text) {
        noticeDialog.title = title
        noticeDialog.text = text
        noticeDialog.open()
    }

    GridView {
        id: grid
        objectName: "albumGrid"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top; margins: 8 }
        clip: true
        cellWidth: 170
        cellHeight: 250
        currentIndex: -1
        model: albumViewModel
        delegate: Item {
            id: cell
            width: grid.cellWidth
            height: grid.cellHeight
            property bool selected: false
            Image {
                id: picture
                anchors { top: parent.top; topMargin: 8; horizontalCenter: parent.horizontalCenter }
                width: 150; height: 198
                cache: false
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(width, height)
                source: "image://picture/" + encodeURIComponent(Qt.resolvedUrl(pstMgr.getAlbumImagePath(name)))
                onStatusChanged: if (status === Image.Error) source = "../image/defaultAlbum.png"
            }
            Rectangle {
                id: titleBar
                anchors { top: picture.bottom; left: picture.left; right: picture.right }
                height: 30
                color: cell.selected ? "#f6931c" : "#5a6072"
                Behavior on color { ColorAnimation { duration: 200 } }
                onVisibleChanged: if (visible && cell.selected) { cell.selected = false; pstMgr.selectAlbum(name, false) }
                Label {
                    anchors { fill: parent; leftMargin: 6; rightMargin: 6 }
                    text: name
                    textFormat: Text.PlainText
                    color: "white"
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                pressAndHoldInterval: 2000
                onPressAndHold: {
                    cell.selected = true
                    pstMgr.selectAlbum(name, true)
                }
                onClicked: {
                    if (cell.selected) {
                        cell.selected = false
                        pstMgr.selectAlbum(name, false)
                        return
                    }
                    grid.currentIndex = index
                    page.changeBook(name)
                    pstMgr.setAlbumSongListModel(name)
                }
            }
        }
    }

    Row {
        id: bar
        objectName: "albumBar"
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 8 }
        spacing: 24
        height: 56
        Repeater {
            model: [["../image/blackplus.png", "create"], ["../image/blackminus.png", "remove"],
                    ["../image/edit.png", "rename"], ["../image/albumpicture.png", "picture"]]
            delegate: RoundButton {
                objectName: "bar_" + modelData[1]
                width: 52; height: 52
                icon.source: modelData[0]
                icon.color: "transparent"
                icon.width: 36; icon.height: 36
                background: Rectangle { radius: 26; color: parent.down ? "#c8ccd6" : "#e8ebf0" }
                onClicked: {
                    if (modelData[1] === "create") page.onCreateClicked()
                    else if (modelData[1] === "remove") page.onRemoveClicked()
                    else if (modelData[1] === "rename") page.onRenameClicked()
                    else page.onPictureClicked()
                }
            }
        }
    }

    component NameDialog: Popup {
        id: dialog
        property alias title: titleLabel.text
        property alias placeholder: field.placeholderText
        property alias acceptText: acceptButton.text
        property alias text: field.text
        signal accepted(string name)
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 420
        padding: 20
        background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }
        onOpened: { field.text = ""; field.forceActiveFocus() }
        Column {
            width: parent.width
            spacing: 14
            Label { id: titleLabel; font.pixelSize: 18; font.bold: true; color: "white" }
            TextField { id: field; width: parent.width }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button { text: " " + wordset.pst_cancel + " "; onClicked: dialog.close() }
                Button {
                    id: acceptButton
                    onClicked: {
                        var name = field.text
                        dialog.close()
                        dialog.accepted(name)
                    }
                }
            }
        }
    }

    NameDialog {
        id: createDialog
        objectName: "createDialog"
        title: wordset.pst_create_album
        placeholder: wordset.pst_enter_album_name
        acceptText: " " + wordset.pst_ok + " "
        onAccepted: pstMgr.addAlbum(name)
    }
    NameDialog {
        id: renameDialog
        objectName: "renameDialog"
        title: wordset.pst_rename_album
        placeholder: wordset.pst_enter_new_album_name
        acceptText: " " + wordset.pst_rename + " "
        onAccepted: pstMgr.changeAlbumName(name)
    }
    Popup {
        id: removeDialog
        objectName: "removeDialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 420
        padding: 20
        background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }
        Column {
            width: parent.width
            spacing: 14
            Label { text: wordset.pst_remove_album; font.pixelSize: 18; font.bold: true; color: "white" }
            Label { width: parent.width; text: wordset.pst_will_remove_album; wrapMode: Text.WordWrap; color: "#dde2ee" }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button { text: " " + wordset.pst_cancel + " "; onClicked: removeDialog.close() }
                Button {
                    text: " " + wordset.pst_ok + " "
                    onClicked: {
                        removeDialog.close()
                        pstMgr.removeSelectedAlbum()
                    }
                }
            }
        }
    }
    Popup {
        id: noticeDialog
        objectName: "albumNotice"
        property string title: wordset.pst_notice
        property string text: wordset.pst_please_select_album
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 460
        padding: 20
        background: Rectangle { color: "#2f3546"; radius: 8; border.color: "#4a5268" }
        Column {
            width: parent.width
            spacing: 14
            Label { text: noticeDialog.title; font.pixelSize: 18; font.bold: true; color: "white" }
            Label { width: parent.width; text: noticeDialog.text; wrapMode: Text.WordWrap; color: "#dde2ee" }
            Button { anchors.right: parent.right; text: " " + wordset.pst_ok + " "; onClicked: noticeDialog.close() }
        }
    }
}
