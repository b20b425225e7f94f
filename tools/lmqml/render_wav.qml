// Renders what the program plays on the null back end into a WAV file, changing the mixer on
// the way: all channels, then all muted, then the right hand alone at a low master volume.
// SONTEQ_DRIVER=null lmqml render_wav.qml --midi SONG.mid --wav OUT.wav [--ms 9000]
import QtQuick 2.15

Item {
    Component.onCompleted: {
        var ms = probe.arg("ms") !== "" ? parseInt(probe.arg("ms")) : 9000
        var part = Math.floor(ms / 3)
        if (!probe.openSong(probe.arg("midi"))) { probe.out("error", "cannot open the song"); probe.done(1); return }
        probe.advance(20)
        probe.out("wav", probe.wav(probe.arg("wav")))
        probe.play()
        var rms = []
        rms.push(probe.advance(part))
        pstMgr.setAllMute(true)
        rms.push(probe.advance(part))
        pstMgr.setAllMute(false)
        for (var ch = 1; ch < 16; ++ch) pstMgr.setMute(ch, true)
        pstMgr.setMasterVolume(30)
        rms.push(probe.advance(part))
        probe.wav("")
        probe.out("rms", rms)
        probe.out("time", probe.view().currentTime)
        probe.done(0)
    }
}
