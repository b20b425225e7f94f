// lmqml script: the sound pages load, a fresh start logs one engine start, the device choice
// sends its notice to the window, and a song plays with sound that the mixer can silence.
// Run with SONTEQ_DRIVER=null and --midi SONG.
import QtQuick 2.15
import QtQuick.Controls 2.15
import "qrc:/svresources/qml/sound"
import "qrc:/svresources/qml/words"

Item {
    id: root
    width: 900; height: 700
    property string noticeString: ""
    property int mustNotice: 0
    property int mustClose: 0
    Variables { id: wordset }

    VolumeSettingTab { id: volumeTab; width: 700; height: 400 }
    InstrumnetSettingTab { id: instrumentTab; y: 400; width: 700; height: 300 }

    function count(calls, name) {
        var n = 0
        for (var i = 0; i < calls.length; ++i) if (calls[i][0] === name) ++n
        return n
    }

    property var failures: []
    function check(name, ok, value) {
        probe.out(name, value)
        if (!ok) failures.push(name)
    }

    Component.onCompleted: {
        pstMgr.setMainObject(root)
        var inits = count(probe.sqLog().calls, "SQ_Init")
        check("initsAfterPages", inits === 1, inits)
        check("boxes", probe.boxes().length === 0, probe.boxes())
        var device = pstMgr.setAudioDeviceFromIdx(1)
        check("device", device === 1, device)
        check("notice", root.noticeString === "Audio device is set to WASAPI." && root.mustNotice === 1, root.noticeString)
        pstMgr.setAudioDeviceFromIdx(0)

        // No metronome clicks: they sound through the mute.
        pstMgr.enableCountIn(false)
        check("opened", probe.openSong(probe.arg("midi")), true)
        probe.advance(50)
        var named = 0
        for (var i = 0; i < 16; ++i) if (pstMgr.getChannelVolume(i) > 0) ++named
        check("channelsWithVolume", named > 0, named)
        probe.play()
        var playing = probe.advance(2000)
        check("playingRms", playing > 0.001, playing)
        var time = probe.view().currentTime
        check("time", time > 500, time)
        pstMgr.setAllMute(true)
        probe.advance(300)
        var muted = probe.advance(500)
        check("mutedRms", muted < playing / 20, muted)
        pstMgr.setAllMute(false)
        probe.out("failures", failures)
        probe.done(failures.length === 0 ? 0 : 1)
    }
}
