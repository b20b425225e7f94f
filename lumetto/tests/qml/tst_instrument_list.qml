import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.2

// The channel list keeps its scroll bar in sight while not every channel fits; the header's tick
// shows and sets the channels heard, its word shown whole in every language over the rows' boxes.
Item {
    id: root
    width: 800; height: 1000

    QtObject {
        id: wordset
        property string pst_instrument_name: "Instrument"
        property string pst_volume: "Volume"
        property string pst_effect_reverb: "Reverb"
        property string pst_channel_short: "CH"
    }
    ListModel { id: instrumentModel; property int heardState: Qt.PartiallyChecked }
    ListModel { id: instrumentFamilyModel }
    ListModel { id: instrSubFamilyModel }
    ListModel { id: instrNameModel }
    QtObject {
        id: pstMgr
        property var allMuted: []
        function setAllMute(flag) { allMuted.push(flag) }
        function setMute(row, on) {}
        function setChannelVolume(row, value) {}
        function setChannelReverb(row, value) {}
        function updateInstrumentListModel() {}
    }

    TestCase {
        name: "InstrumentList"
        when: windowShown

        function init() {
            instrumentModel.clear()
            for (var i = 0; i < 16; ++i)
                instrumentModel.append({ no: i + 1, name: i < 2 ? "Piano 1" : "", muteState: true, volume: 100, reverb: 40 })
        }

        function test_scrollBarWhileChannelsAreHidden_data() {
            return [{ tag: "sixteen rows in 400", height: 400, shown: true },
                    { tag: "sixteen rows in 900", height: 900, shown: false }]
        }
        function test_scrollBarWhileChannelsAreHidden(data) {
            var component = Qt.createComponent("qrc:/svresources/qml/sound/InstrumentListView.qml")
            compare(component.status, Component.Ready, component.errorString())
            var list = createTemporaryObject(component, root, { width: 700, height: data.height })
            var bar = findChild(list, "channelScrollBar")
            verify(bar !== null)
            compare(bar.size < 1.0, data.shown)
            compare(bar.policy === ScrollBar.AlwaysOn, data.shown)
        }

        // The languages' words for the column (Variables*.qml).
        function test_channelHeaderIsShownWhole_data() {
            return [{ tag: "English", word: "CH" }, { tag: "French", word: "Can." },
                    { tag: "Korean", word: "\ucc44\ub110" }, { tag: "Chinese", word: "\u901a\u9053" }]
        }
        function test_channelHeaderIsShownWhole(data) {
            wordset.pst_channel_short = data.word
            var component = Qt.createComponent("qrc:/svresources/qml/sound/InstrumnetSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var tab = createTemporaryObject(component, root, { width: 1100, height: 600 })
            var tick = findChild(tab, "allChannels")
            verify(tick !== null)
            compare(tick.contentItem.text, data.word)
            verify(!tick.contentItem.truncated, data.word + " cut in " + tick.width)
            waitForRendering(tab)
            var header = findChild(tab, "instrumentHeader")
            var row = findChild(tab, "instrumentName")
            verify(row !== null)
            compare(row.mapToItem(tab, 0, 0).x, header.mapToItem(tab, 0, 0).x)
            wordset.pst_channel_short = "CH"
        }

        function test_headerTickShowsAndSetsTheChannelsHeard() {
            var component = Qt.createComponent("qrc:/svresources/qml/sound/InstrumnetSettingTab.qml")
            compare(component.status, Component.Ready, component.errorString())
            var tab = createTemporaryObject(component, root, { width: 700, height: 600 })
            var tick = findChild(tab, "allChannels")
            verify(tick !== null)
            pstMgr.allMuted = []
            instrumentModel.heardState = Qt.PartiallyChecked
            compare(tick.checkState, Qt.PartiallyChecked)
            mouseClick(tick)
            compare(pstMgr.allMuted, [false])  // some heard: all on
            instrumentModel.heardState = Qt.Checked
            compare(tick.checkState, Qt.Checked)
            mouseClick(tick)
            compare(pstMgr.allMuted, [false, true])  // all heard: all off
            instrumentModel.heardState = Qt.Unchecked
            compare(tick.checkState, Qt.Unchecked)
        }
    }
}
