#!/usr/bin/env python3
"""Drive-script lines that play the notes of a song's tracks on the MIDI input at the song's own
times, as a pianist playing along would: every note struck on time, held for its length, and a
key released just before it is struck again.

usage: practice_lines.py SONG.mid TRACK[,TRACK...] [--late MS] [--leave-out N]
  TRACK      track numbers in the file, from 0
  --late     strike every note this many milliseconds late
  --leave-out  leave out every N-th note (0: none), to show missed notes
Prints one JSON line per drive command: {"advance": ms} steps of the clock and {"midi": [...]}.
"""
import argparse
import json
import struct


def read_var(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, at


def read_tracks(path):
    """Note events (tick, on, key) and tempo changes (tick, us per quarter) of each track."""
    data = open(path, 'rb').read()
    _, count, division = struct.unpack('>HHH', data[8:14])
    at, tracks = 14, []
    while at + 8 <= len(data) and len(tracks) < count:
        tag, length = data[at:at + 4], struct.unpack('>I', data[at + 4:at + 8])[0]
        body, at = data[at + 8:at + 8 + length], at + 8 + length
        if tag != b'MTrk':
            continue
        notes, tempos, tick, status, p = [], [], 0, 0, 0
        while p < len(body):
            delta, p = read_var(body, p)
            tick += delta
            if body[p] == 0xFF:
                kind = body[p + 1]
                size, p = read_var(body, p + 2)
                if kind == 0x51:
                    tempos.append((tick, int.from_bytes(body[p:p + size], 'big')))
                p += size
                continue
            if body[p] in (0xF0, 0xF7):
                size, p = read_var(body, p + 1)
                p += size
                continue
            if body[p] & 0x80:
                status = body[p]
                p += 1
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            key, velocity = body[p], body[p + 1] if size == 2 else 0
            p += size
            if kind == 0x90 and velocity > 0:
                notes.append((tick, True, key))
            elif kind == 0x80 or kind == 0x90:
                notes.append((tick, False, key))
        tracks.append((notes, tempos))
    return division, tracks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('song')
    parser.add_argument('tracks')
    parser.add_argument('--late', type=int, default=0)
    parser.add_argument('--leave-out', type=int, default=0)
    args = parser.parse_args()
    division, tracks = read_tracks(args.song)
    tempos = sorted(t for _, list_ in tracks for t in list_) or [(0, 500000)]

    def ms(tick):
        total, last, us = 0.0, 0, 500000
        for at, value in tempos:
            if at >= tick:
                break
            total += (at - last) * us / division
            last, us = at, value
        return round((total + (tick - last) * us / division) / 1000)

    # Each key's notes: (start, end) in milliseconds.
    by_key = {}
    for number in (int(n) for n in args.tracks.split(',')):
        started = {}
        for tick, on, key in tracks[number][0]:
            if on:
                started.setdefault(key, []).append(tick)
            elif started.get(key):
                by_key.setdefault(key, []).append((ms(started[key].pop(0)), ms(tick)))
    played, count = [], 0
    for key, notes in by_key.items():
        notes.sort()
        for i, (start, end) in enumerate(notes):
            if i > 0 and start <= notes[i - 1][0]:
                continue  # both hands on one key at once: a keyboard strikes it once
            # Held to the longest of the notes struck with it, released just before the next strike.
            end = max([end] + [e for s, e in notes[i + 1:] if s == start])
            later = [s for s, _ in notes[i + 1:] if s > start]
            if later:
                end = min(end, later[0] - 1)
            count += 1
            if args.leave_out and count % args.leave_out == 0:
                continue
            played.append((start + args.late, 1, key))
            played.append((max(end, start + 1) + args.late, 0, key))
    played.sort(key=lambda e: (e[0], e[1]))
    now = 0
    for when, on, key in played:
        while now < when:
            step = min(20, when - now)
            print(json.dumps({"advance": step}))
            print(json.dumps({"wait": 2}))
            now += step
        print(json.dumps({"midi": [0x90 if on else 0x80, key, 90 if on else 0]}))


if __name__ == '__main__':
    main()
