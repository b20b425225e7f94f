// Instrument page: the channel list with its header and the instrument picker.
import QtQuick 2.15
import QtQuick.Controls 2.15

Item {
    id: instrumentTab
    property int currentRow: 0
    // The settings page's tab that shows this list.
    property int tabIndex: 4

    // The channel list is built afresh each time the page opens.
    Component.onCompleted: pstMgr.updateInstrumentListModel()

    // Opens the three picker lists as they stand.
    function openPickers() {
        picker1.open()
        picker2.open()
        picker3.open()
    }

    Row {
        id: header
        x: 8; y: 6
        spacing: 12
        height: 36
        // Ticked when every named channel is heard, partly when some are; a click turns all on,
        // or all off when all are on.
        CheckBox {
            id: allChannels
            objectName: "allChannels"
            // Wide enough for the header's word; the rows' boxes line up under it.
            width: Math.max(70, implicitWidth)
            text: wordset.pst_channel_short
            checkState: instrumentModel.heardState
            nextCheckState: function() { return checkState === Qt.Checked ? Qt.Unchecked : Qt.Checked }
            onClicked: {
                pstMgr.setAllMute(checkState !== Qt.Checked)
                checkState = Qt.binding(function() { return instrumentModel.heardState })
            }
        }
        // Over the instrument names, which sit in the middle of their buttons.
        Label { objectName: "instrumentHeader"; width: 260; text: wordset.pst_instrument_name; horizontalAlignment: Text.AlignHCenter
                anchors.verticalCenter: parent.verticalCenter }
        Label { width: 92; text: wordset.pst_volume; anchors.verticalCenter: parent.verticalCenter }
        Label { width: 92; text: wordset.pst_effect_reverb; anchors.verticalCenter: parent.verticalCenter }
    }

    InstrumentListView {
        id: channels
        objectName: "channelList"
        x: 8
        channelColumnWidth: allChannels.width
        anchors { top: header.bottom; bottom: parent.bottom; left: parent.left; right: parent.right; leftMargin: 8 }
        onOpenPicker: {
            instrumentTab.currentRow = row
            picker1.open()
        }
    }

    function closePicker() {
        picker1.close()
        picker2.close()
        picker3.close()
    }
    InstrumentSelectView1 { id: picker1; onChosen: picker2.open(); onDismissed: instrumentTab.closePicker() }
    InstrumentSelectView2 { id: picker2; onChosen: picker3.open(); onBack: picker1.open()
                           onDismissed: instrumentTab.closePicker() }
    InstrumentSelectView3 {
        id: picker3
        onBack: picker2.open()
        onDismissed: instrumentTab.closePicker()
        onChosen: {
            picker1.close()
            picker2.close()
            picker3.close()
            if (instrumentTab.tabIndex === 4)
                pstMgr.changeChannelProgram(instrumentTab.currentRow, idx)
        }
    }
}
