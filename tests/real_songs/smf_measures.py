#!/usr/bin/python3
"""Prints "FILE MEASURES NOTES" for each MIDI file: the measure count from the file's time
signatures and the song's end, computed apart from the engine. The song ends at the last note
event of the tracks that hold notes (what follows it up to an End of Track is silence, and
tracks without notes are not kept). Exits 77 when mido is missing."""
import sys

try:
    import mido
except ImportError:
    sys.exit(77)


def c_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def measures_and_notes(path):
    song = mido.MidiFile(path, clip=True)
    tpq = song.ticks_per_beat
    signatures = []
    end = 0
    notes = 0
    for number, track in enumerate(song.tracks):
        tick = 0
        last_note = None
        for index, message in enumerate(track):
            tick += message.time
            if message.type == 'end_of_track':
                break
            if message.type == 'time_signature' and message.numerator > 0:
                signatures.append((tick, number, index, message.numerator, message.denominator))
            elif message.type in ('note_on', 'note_off'):
                last_note = tick
                notes += message.type == 'note_on' and message.velocity > 0
        if last_note is not None:
            end = max(end, last_note)
    entries = []  # [start tick, ticks per measure]
    for tick, _, _, numerator, denominator in sorted(signatures):
        per_measure = c_div(tpq * min(numerator, 16) * 4, min(denominator, 32))
        if per_measure <= 0:
            continue
        if not entries:
            entries.append([0, per_measure])
        elif tick > entries[-1][0]:
            entries.append([tick, per_measure])
        elif tick == entries[-1][0] == 0:
            entries[-1] = [0, per_measure]
    if not entries:
        entries.append([0, tpq * 4])
    total = 0
    for entry, following in zip(entries, entries[1:]):
        count = c_div(following[0] - entry[0] + c_div(entry[1], 2), entry[1])
        following[0] = entry[0] + count * entry[1]
        total += count
    start, per_measure = entries[-1]
    length = end - start
    count = c_div(length, per_measure) + (1 if length - c_div(length, per_measure) * per_measure else 0)
    return total + max(count, 1), notes


for name in sys.argv[1:]:
    print(name, *measures_and_notes(name))
