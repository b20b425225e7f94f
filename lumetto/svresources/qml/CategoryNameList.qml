// The categories of the left menu ("categoryListModel"). A click makes the row current and
// asks the page to show the category's books.
import QtQuick 2.15
import QtQuick.Controls 2.15

ListView {
    id: list
    objectName: "CategoryNameList"
    signal categoryChosen(string fgid, string fthe, string name)
    clip: true
    currentIndex: -1
    model: categoryListModel
    // The first category's books show when the list first appears with rows.
    function chooseFirst() {
        if (currentIndex >= 0 || count === 0 || !visible) return
        var first = itemAtIndex(0)
        if (first !== null) first.clicked()
    }
    onCountChanged: Qt.callLater(chooseFirst)
    onVisibleChanged: Qt.callLater(chooseFirst)
    delegate: ItemDelegate {
        width: ListView.view.width
        height: 40
        highlighted: ListView.isCurrentItem
        contentItem: Label {
            objectName: "categoryName"
            // The service's text, never read as markup.
            textFormat: Text.PlainText
            text: ftit1
            color: parent.highlighted ? "#f6931c" : "#dde2ee"
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { color: parent.highlighted ? "#2f3546" : "transparent" }
        onClicked: {
            list.currentIndex = index
            list.categoryChosen(fgid, fthe, ftit1)
        }
    }
}
