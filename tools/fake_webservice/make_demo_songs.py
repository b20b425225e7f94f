#!/usr/bin/python3
"""Writes the MIDI files of the demo catalogue (tests/fixtures/webservice/demo/files/midi_file):
short arrangements of traditional tunes, melody and bass on channel 0, 480 ticks a quarter, and
short study pieces under the other numbers that the program's preset albums name, so that every
song of those albums opens from the local service."""
import os
import struct
import sys

# (song number, beats per minute, melody, bass); notes are (MIDI key or None for a rest, beats)
C4, D4, E4, F4, G4, A4, B4, C5, D5 = 60, 62, 64, 65, 67, 69, 71, 72, 74
C3, E3, F3, G3, A3, B2, D3 = 48, 52, 53, 55, 57, 47, 50

SONGS = [
    ("2200", 96, [(C4, 1), (D4, 1), (E4, 1), (F4, 1), (G4, 2), (G4, 2), (F4, 1), (E4, 1), (D4, 1), (C4, 1), (C4, 4)],
     [(C3, 4), (C3, 4), (G3, 4), (C3, 4)]),
    ("2201", 96, [(E4, 1), (D4, 1), (C4, 1), (D4, 1), (E4, 1), (E4, 1), (E4, 2), (D4, 1), (D4, 1), (D4, 2),
                  (E4, 1), (G4, 1), (G4, 2)],
     [(C3, 4), (C3, 4), (G3, 4), (C3, 4)]),
    ("1300", 100, [(C4, 1), (C4, 1), (G4, 1), (G4, 1), (A4, 1), (A4, 1), (G4, 2), (F4, 1), (F4, 1), (E4, 1), (E4, 1),
                   (D4, 1), (D4, 1), (C4, 2)],
     [(C3, 2), (E3, 2), (F3, 2), (E3, 2), (D3, 2), (C3, 2), (G3, 2), (C3, 2)]),
    ("1301", 110, [(C4, 1), (D4, 1), (E4, 1), (C4, 1)] * 2 + [(E4, 1), (F4, 1), (G4, 2)] * 2,
     [(C3, 4), (C3, 4), (C3, 4), (C3, 4)]),
    ("1240", 120, [(E4, 1), (E4, 1), (E4, 2), (E4, 1), (E4, 1), (E4, 2), (E4, 1), (G4, 1), (C4, 1.5), (D4, 0.5),
                   (E4, 4)],
     [(C3, 4), (C3, 4), (C3, 4), (C3, 4)]),
    ("1500", 108, [(E4, 1), (E4, 1), (F4, 1), (G4, 1), (G4, 1), (F4, 1), (E4, 1), (D4, 1), (C4, 1), (C4, 1), (D4, 1),
                   (E4, 1), (E4, 1.5), (D4, 0.5), (D4, 2)],
     [(C3, 4), (G3, 4), (C3, 4), (G3, 4)]),
    ("1501", 120, [(D5, 1), (G4, 0.5), (A4, 0.5), (B4, 0.5), (C5, 0.5), (D5, 1), (G4, 1), (G4, 1)],
     [(G3, 3), (B2, 3)]),
]


# Numbers of the preset albums' songs that the list above does not hold.
ALBUM_NUMBERS = ["2202", "1242", "1702", "1717", "157", "1703", "1707", "1718", "1237", "1264", "2004", "2005",
                 "1203", "719", "80", "1600", "1909", "1602", "1601", "2525", "1859", "1950", "1800", "1880",
                 "1850"]
SCALE = [C4, D4, E4, F4, G4, A4, B4, C5, D5]
BASS = [C3, F3, G3, A3, E3, D3]


def study(number):
    """Four bars of 4/4 in C: a stepwise melody and a bass in whole notes, both drawn from the
    song number so that each piece differs."""
    seed = int(number)
    step = seed % len(SCALE)
    melody = []
    for n in range(14):
        seed = (seed * 1103515245 + 12345) % (1 << 31)
        step = min(len(SCALE) - 1, max(0, step + (seed >> 16) % 5 - 2))
        melody.append((SCALE[step], 1))
    melody.append((C4, 2))
    bass = [(BASS[(int(number) + k) % len(BASS)], 4) for k in range(3)] + [(C3, 4)]
    return number, 90 + int(number) % 40, melody, bass


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def song_bytes(bpm, melody, bass):
    division = 480
    events = []  # (tick, order, bytes): note offs before note ons at one tick
    for line, velocity in ((melody, 84), (bass, 64)):
        tick = 0
        for key, beats in line:
            length = int(beats * division)
            if key is not None:
                events.append((tick, 1, bytes([0x90, key, velocity])))
                events.append((tick + length - 10, 0, bytes([0x80, key, 0])))
            tick += length
    events.sort(key=lambda e: (e[0], e[1]))
    tempo = 60000000 // bpm
    track = var_len(0) + b"\xff\x51\x03" + tempo.to_bytes(3, "big")
    track += var_len(0) + b"\xff\x58\x04\x04\x02\x18\x08"
    track += var_len(0) + b"\xc0\x00"
    last = 0
    for tick, _, data in events:
        track += var_len(tick - last) + data
        last = tick
    track += var_len(0) + b"\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) + b"MTrk" + struct.pack(">I", len(track)) + track


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "../../tests/fixtures/webservice/demo/files/midi_file")
    os.makedirs(folder, exist_ok=True)
    for number, bpm, melody, bass in SONGS + [study(n) for n in ALBUM_NUMBERS]:
        with open(os.path.join(folder, number + ".mid"), "wb") as out:
            out.write(song_bytes(bpm, melody, bass))


if __name__ == "__main__":
    main()
