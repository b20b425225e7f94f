// The main page: the bar, the score with the keyboard under it, the settings pages, and the
// popups the manager opens through "mustClose", "mustNotice" and the loading calls.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import qmlStaffBoard 1.0
import "words"
import "account"

Rectangle {
    id: root
    objectName: "main"
    color: "#1b1f2b"

    // Set by the manager: each non-zero change opens its popup again.
    property int mustClose: 0
    property int mustNotice: 0
    property string noticeString: ""
    property int loadingFailure: 0

    onMustCloseChanged: if (mustClose !== 0) closeWarning.open()
    onMustNoticeChanged: if (mustNotice !== 0) noticePopup.open()

    function showLoadingPopup() {
        if (!loadingPopup.visible) loadingPopup.open()
    }
    function hideLoadingPopup(reason) {
        loadingPopup.close()
        loadingFailure = reason
    }
    function showFailMidiDownload() { toast.show(wordset.pst_download_midi_fail) }
    function showFailGetSongList() { toast.show(wordset.pst_get_cate_list) }
    function showFailGetBookList() { toast.show(wordset.pst_get_book_list) }
    // After a stop and rewind: the transport bar shows again and the keyboard returns to middle C.
    function initStaffPianoBoardState() {
        staffTopMenu.refresh()
        pstMgr.setPianoX(pstMgr.getPianoPosForC4())
        practicePanel.refresh()
    }
    // The end of a practice run: the result screen.
    function showScoreDlg() { practicePanel.showScoreDlg() }
    // The end of a song or the record button: a running recording stops and its dialog opens.
    function recordStop() { recordDialog.finishRecording() }
    // A recording that the manager ended itself (a sound library switch): its dialog opens.
    function showRecordDialog() { recordDialog.open() }
    // The score table's replay: the result screen shows this entry's song as already kept.
    signal rtHistoryReplayed(string title, string composer)
    onRtHistoryReplayed: practicePanel.showScoreDlg(true)
    function showScoreTable() { scoreTable.open() }
    // A cast client has opened its host's song: the score page with the song's bar.
    function setStaffBoardSongInfo() {
        pages.currentIndex = 0
        toolBar.songTitle = pstMgr.getCurSongLabel()
        staffTopMenu.refresh()
    }
    // A MIDI input opened or closed: the practice screen's keyboard picture follows.
    function refreshKeyConnectImage() { practicePanel.refreshKeyConnectImage() }
    // A cast client's transport follows the host.
    function showCastingNotice() { toast.show("  " + wordset.pst_on_casting + "  ") }

    LanguageTables { id: languageTables; language: pstMgr.getLanguage() }
    readonly property QtObject wordset: languageTables.wordset

    Component.onCompleted: {
        pstMgr.setMainObject(root)
        scorePage.forceActiveFocus()
    }

    // Space and Escape reach the practice screen without a click first: the score page takes the
    // keys back whenever nothing else holds them (a closed popup leaves them to no one). A text
    // field or an open popup keeps them.
    function giveKeysToScore() {
        var window = root.Window.window
        if (window === null || !scorePage.visible) return
        var holder = window.activeFocusItem
        if (holder === null || holder === window.contentItem || holder === root) scorePage.forceActiveFocus()
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(root.giveKeysToScore) }
    }

    MainToolBar {
        id: toolBar
        objectName: "toolBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        currentPage: pages.currentIndex
        keyboardShown: pstMgr.isKeyboardVisible()
        songTitle: pstMgr.getCurSongLabel()
        onPageChosen: pages.currentIndex = page
        onKeyboardToggled: {
            pstMgr.setKeyboardVisible(!pstMgr.isKeyboardVisible())
            keyboardShown = pstMgr.isKeyboardVisible()
        }
        onPlaylistSelected: {
            pages.currentIndex = 0
            scorePage.forceActiveFocus()
        }
        onPlaylistFailed: root.showFailMidiDownload()
        onMenuClicked: leftMenu.open()
        Connections {
            target: pstMgr
            function onSongChanged() {
                root.songOpen = pstMgr.isMidiOpened()
                if (root.songOpen) mainBoard.songWasOpen = true
                toolBar.songTitle = pstMgr.getCurSongLabel()
                staffTopMenu.refresh()
                practicePanel.refresh()
            }
        }
    }

    Item {
        id: pages
        objectName: "pages"
        property int currentIndex: 0
        anchors { left: parent.left; right: parent.right; top: toolBar.bottom; bottom: parent.bottom }
        // A control of the page left behind may still hold the keys: the score takes them.
        onCurrentIndexChanged: if (currentIndex === 0) scorePage.forceActiveFocus()

        Item {
            id: scorePage
            objectName: "scorePage"
            anchors.fill: parent
            visible: pages.currentIndex === 0

            StaffImage {
                id: staffImage
                objectName: "StaffImage"
                // Laid out above the controls' band, so that no control covers a staff.
                anchors { left: parent.left; right: parent.right; top: staffTopMenu.bottom; bottom: controlBand.top }
                signal staffWidthChanged(int p_width, int p_height)
                signal staffHeightChanged(int p_width, int p_height)
                onWidthChanged: { staffWidthChanged(width, height); pstMgr.setWholeSize(width, height) }
                onHeightChanged: { staffHeightChanged(width, height); pstMgr.setWholeSize(width, height) }
                Component.onCompleted: { pstMgr.setStaffCanvas(staffImage); pstMgr.setWholeSize(width, height) }
            }
            // Faded while playing unless pinned or under the pointer.
            StaffTopMenu {
                id: staffTopMenu
                anchors { left: parent.left; right: parent.right; top: parent.top }
                songOpen: root.songOpen
                opacity: pinned || !playing || menuHover.hovered ? 1.0 : 0.3
                onRecordStopRequested: root.recordStop()
                Behavior on opacity { NumberAnimation { duration: 250 } }
                HoverHandler { id: menuHover }
            }
            // On a cast client the transport refuses with a notice; elsewhere presses pass.
            MouseArea {
                objectName: "castingGuard"
                anchors.fill: staffTopMenu
                onPressed: {
                    if (pstMgr.isClientMode()) root.showCastingNotice()
                    else mouse.accepted = false
                }
            }
            // The paper under the start button and the practice controls.
            Rectangle {
                id: controlBand
                objectName: "controlBand"
                anchors { left: parent.left; right: parent.right; bottom: pianoBoard.visible ? pianoBoard.top : parent.bottom }
                height: startButton.height + 8
                color: "white"
            }
            StartButton {
                id: startButton
                objectName: "startButton"
                anchors { right: parent.right; rightMargin: 28; verticalCenter: controlBand.verticalCenter }
                songReady: staffTopMenu.songReady
                onClicked: {
                    if (pstMgr.isClientMode()) root.showCastingNotice()
                    else pstMgr.playPause()
                }
                Component.onCompleted: pstMgr.setStartButton(startButton)
            }
            PracticePanel {
                id: practicePanel
                objectName: "practicePanel"
                // Left of the start button, under the score.
                anchors { left: parent.left; right: startButton.left; rightMargin: 16; verticalCenter: controlBand.verticalCenter }
                running: startButton.bPlayState
                firework: fireworkLayer
                onScoreTableRequested: root.showScoreTable()
                windowWidth: root.width
                windowHeight: root.height
            }
            Keys.onPressed: if (practicePanel.handleKey(event.key)) event.accepted = true
            MainBoard {
                id: mainBoard
                anchors { left: parent.left; right: parent.right; top: staffTopMenu.bottom; bottom: controlBand.bottom }
                visible: !root.songOpen
            }
            PianoBoard {
                id: pianoBoard
                objectName: "pianoBoardRoot"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                visible: toolBar.keyboardShown
            }
        }

        SettingsPage {
            objectName: "settingsPage"
            anchors.fill: parent
            visible: pages.currentIndex === 1
            onKeyboardToggled: toolBar.keyboardShown = pstMgr.isKeyboardVisible()
            // A cast client with a song goes back to the score.
            onVisibleChanged: if (!visible && pstMgr.isClientMode() && pstMgr.isMidiOpened()) pages.currentIndex = 0
        }

        Item {
            objectName: "libraryPage"
            anchors.fill: parent
            visible: pages.currentIndex === 2

            LibraryPage {
                id: libraryPage
                anchors.fill: parent
                active: pages.currentIndex === 2
                onSongOpened: pages.currentIndex = 0
            }
        }
    }

    MessagePopup {
        id: closeWarning
        objectName: "closeWarning"
        title: "Lumetto"
        text: wordset.pst_cannot_close_downloading
    }
    MessagePopup {
        id: noticePopup
        objectName: "noticePopup"
        title: "Lumetto"
        text: root.noticeString
    }
    Firework {
        id: fireworkLayer
        objectName: "firework"
        anchors.fill: parent
    }
    Toast { id: toast; objectName: "toast" }
    // A failed save raises the manager's notice, which names the file and the reason.
    RecordDialog { id: recordDialog }
    ScoreTable {
        id: scoreTable
        onReplayed: root.rtHistoryReplayed(title, composer)
    }
    Popup {
        id: loadingPopup
        objectName: "loadingPopup"
        modal: true
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        background: Rectangle { color: "#2f3546"; radius: 8 }
        contentItem: Row {
            spacing: 12
            BusyIndicator { running: loadingPopup.visible }
            Label { text: wordset.pst_loading; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    // accounts, about and the sound library
    property bool songOpen: pstMgr.isMidiOpened()
    function setBtnLoginCaptionIn() { leftMenu.loginCaption = pstMgr.loginID() }
    function setBtnLoginCaptionOut() { leftMenu.loginCaption = wordset.pst_login }
    function networkConnected() { mainBoard.networkConnected() }

    LeftMenu {
        id: leftMenu
        onLoginClicked: {
            if (pstMgr.isLogedIn()) {
                profilePage.open()
            } else {
                loginPage.clear()
                loginPage.open()
            }
        }
        onAboutClicked: aboutPage.open()
    }
    LoginPage {
        id: loginPage
        onLoggedIn: toast.show(wordset.pst_login_success)
        onRegisterRequested: {
            close()
            registerPage.open()
        }
        onForgotRequested: {
            passwordDialog.email = email
            passwordDialog.message = ""
            passwordDialog.open()
        }
    }
    RegisterPage { id: registerPage; onRegistered: toast.show(wordset.pst_register_success) }
    ProfilePage {
        id: profilePage
        onChangePasswordRequested: passwordChangePage.open()
        onLoggedOut: {
            loginPage.clear()
            loginPage.open()
        }
    }
    PasswordChangePage {
        id: passwordChangePage
        onChanged: {
            profilePage.close()
            loginPage.clear()
            loginPage.open()
        }
    }
    PasswordDialog { id: passwordDialog }
    AboutPage { id: aboutPage }
}
