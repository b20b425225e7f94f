// Bursts of sparks over the window after a good practice run.
import QtQuick 2.15
import QtQuick.Particles 2.15

Item {
    id: firework
    // Particles of the last burst.
    property int lastCount: 0

    function fire(count) {
        lastCount = count
        if (count <= 0) return
        const bursts = 3
        for (let i = 0; i < bursts; ++i) {
            emitter.x = width * (0.25 + 0.25 * i)
            emitter.y = height * (0.3 + 0.1 * (i % 2))
            emitter.burst(Math.max(1, Math.round(count / bursts)))
        }
    }

    ParticleSystem { id: sparks }
    ItemParticle {
        system: sparks
        fade: true
        delegate: Rectangle {
            width: 8; height: 8; radius: 4
            color: Qt.hsla(Math.random(), 0.9, 0.6, 1.0)
        }
    }
    Emitter {
        id: emitter
        system: sparks
        width: 4; height: 4
        enabled: false
        lifeSpan: 1400
        lifeSpanVariation: 300
        velocity: AngleDirection { angleVariation: 360; magnitude: 220; magnitudeVariation: 80 }
        acceleration: PointDirection { y: 120 }
    }
}
