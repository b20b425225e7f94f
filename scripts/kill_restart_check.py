#!/usr/bin/python3
"""Kills the program with SIGKILL at random moments while it adds albums, opens songs (the
recently played list) and changes settings through --drive, then starts it again and checks
that every change it had acknowledged is there and that no file is damaged.

    scripts/kill_restart_check.py BUILD/lumetto/lumetto [--runs 30] [--seed N] [--signal TERM]

An album or recent song counts as acknowledged once the program has answered a later {"wait"}
line: by then its event loop has turned, as it does before the window shows the change. Settings
are written once a burst of changes pauses: the check makes them in bursts of one to eight, and
a setting counts as acknowledged once a later {"state"} answer says no settings write is pending
("settingsPending"). With --signal TERM, INT or HUP the program is ended by that signal instead,
which quits as closing its window does: every change it answered counts as acknowledged.
With --pictures it changes album pictures and renames albums instead, choosing PNG files of either
extension case (so that the picture file's name changes too), and checks that every album is there
under its old or its new name, and that every album whose new picture it had shown still shows a
picture at each start: a kill while a picture is written, replaced or renamed leaves the old
picture or the new one. With --languages it gives the built-in albums pictures, then starts the
program in each language in turn (the start names the built-in albums in it) and kills it at
random moments after the start, and checks that every built-in album shows its own picture at
each start.
Prints one line per run and a summary; exit 1 when a change was lost or a file was damaged.
"""
import argparse
import collections
import json
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import struct
import time
import zlib

SONG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "demo.mid")
FILES = ["settings/album.json", "settings/playlist.json", "settings/generalsetting.json"]
TALLY = collections.Counter()  # acknowledged changes by kind
# Settings made through the manager: kind -> (setter, getter, values to pick from).
SETTINGS = {
    "language": ("setLanguage", "getLanguage", list(range(4))),
    "keyboard": ("setKeyboardVisible", "isKeyboardVisible", [False, True]),
    "volume": ("setMasterVolume", "getMasterVolume", list(range(0, 101))),
    "repeatBars": ("doDodoriInPrint", "getPrintRepeatBarsChoice", [0, 1]),
    "matchUnit": ("setTimeForMatch", "getTimeForMatch", [0, 1, 2, 4]),
}


class Program:
    def __init__(self, binary, home):
        env = dict(os.environ, LUMETTO_HOME=home, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software",
                   LUMETTO_SOUND="null", LUMETTO_MSGBOX="reject", LUMETTO_SERVICE_ROOT="http://127.0.0.1:9/",
                   ASAN_OPTIONS="detect_leaks=0")
        self.proc = subprocess.Popen([binary, "--drive", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)

    def ask(self, command):
        """Sends one line; the answer, or None once the program is gone."""
        try:
            self.proc.stdin.write((json.dumps(command) + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            return None
        while True:
            line = self.proc.stdout.readline()
            if not line:
                return None
            answer = json.loads(line)
            if "event" not in answer:  # message boxes, opens and invokes come between
                return answer

    def kill(self, number=signal.SIGKILL):
        try:
            self.proc.send_signal(number)
        except ProcessLookupError:
            pass

    def quit(self):
        self.ask({"quit": 0})
        self.proc.wait(timeout=60)


PICTURE_ALBUMS = ["pic%d" % n for n in range(4)]
DEFAULT_PICTURE = "../image/defaultAlbum.png"
# The built-in albums' names: English, Korean, Chinese, French (the order of setLanguage).
BUILT_IN = [["Beginner", "입문", "入门", "Débutant"], ["Easy", "초급", "简单", "Facile"],
            ["Medium", "중급", "中等", "Moyen"], ["Advanced", "고급", "进阶", "Avancé"],
            ["Expert", "전문가", "专家", "Expert"]]


def png_bytes(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def picture_sources(folder):
    """Pictures to choose: five colours, named .png and .PNG in turn."""
    sources = []
    for n, rgb in enumerate([(200, 30, 30), (30, 200, 30), (30, 30, 200), (200, 200, 30), (30, 200, 200)]):
        path = os.path.join(folder, "source%d.%s" % (n, "png" if n % 2 == 0 else "PNG"))
        with open(path, "wb") as f:
            f.write(png_bytes(300, 400, rgb))
        sources.append(path)
    return sources


def shown_pictures(program, albums=PICTURE_ALBUMS):
    """Album name -> the picture the album page shows; None once the program is gone."""
    shown = {}
    for album in albums:
        answer = program.ask({"call": "getAlbumImagePath", "args": [album]})
        if answer is None:
            return None
        shown[album] = answer["result"]
    return shown


def shows_picture(url):
    """Whether the album page's picture is a picture file of the album that is there."""
    path = url[len("file://"):] if url.startswith("file://") else None
    return path is not None and os.path.isfile(path)


def lost_pictures(shown, pictured):
    """The albums that had a picture shown and show none now, or one whose file is gone."""
    return [album for album in sorted(pictured) if not shows_picture(shown.get(album, DEFAULT_PICTURE))]


def renamed(name):
    """The album's other name: renames go back and forth between the two."""
    return name[:-len("-b")] if name.endswith("-b") else name + "-b"


def find_albums(names, state):
    """Each album of the check under the name it has now (its acknowledged name, or the one a
    rename cut short by the kill gave it); the albums made that are lost."""
    lost = []
    for album, name in enumerate(state["names"]):
        found = [n for n in (name, renamed(name)) if n in names]
        if found:
            state["names"][album] = found[0]
        elif album in state["made"]:
            lost.append(name)
    return lost


def run_pictures_once(binary, home, rng, state, sources):
    """One start of the picture check: albums or pictures lost, changes made, acknowledged."""
    program = Program(binary, home)
    killed = threading.Event()
    answered = threading.Event()

    def killer():
        answered.wait()
        time.sleep(rng.uniform(0.0, 4.0))
        killed.set()
        program.kill()

    threading.Thread(target=killer, daemon=True).start()
    albums = program.ask({"model": "albumViewModel"}) if program.ask({"wait": 1}) is not None else None
    names = [row["name"] for row in albums["result"]] if albums is not None else None
    lost = find_albums(names, state) if names is not None else []
    shown = shown_pictures(program, state["names"]) if albums is not None else None
    answered.set()
    if shown is None:
        program.proc.wait(timeout=60)
        return lost, 0, 0
    pictured = state["pictured"]
    lost += ["picture of " + state["names"][a] for a in sorted(pictured)
             if not shows_picture(shown[state["names"][a]])]
    pictured -= {a for a in pictured if not shows_picture(shown[state["names"][a]])}
    made = acknowledged = 0
    for album, name in enumerate(state["names"]):
        if name not in names and (program.ask({"call": "addAlbum", "args": [name]}) is None or killed.is_set()):
            program.proc.wait(timeout=60)
            return lost, made, acknowledged
        state["made"].add(album)
    for _ in range(100):
        album = rng.randrange(len(state["names"]))
        name = state["names"][album]
        commands = [{"call": "selectAlbum", "args": [other, other == name]} for other in state["names"]]
        if rng.random() < 0.3:
            commands.append({"call": "changeAlbumName", "args": [renamed(name)]})
            if killed.is_set() or any(program.ask(c) is None for c in commands):
                break
            made += 1
            answer = program.ask({"model": "albumViewModel"})
            if answer is None or killed.is_set():
                break
            if renamed(name) in [row["name"] for row in answer["result"]]:
                state["names"][album] = renamed(name)
                state["renames"] += 1
                acknowledged += 1
            continue
        source = rng.choice(sources)
        ext = source.rsplit(".", 1)[1]
        commands.append({"call": "changeAlbumPicture", "args": [source]})
        if killed.is_set() or any(program.ask(c) is None for c in commands):
            break
        made += 1
        # Shown once the album page would show the new picture's file.
        for _ in range(50):
            answer = program.ask({"call": "getAlbumImagePath", "args": [name]})
            if answer is None or killed.is_set():
                break
            if answer["result"].endswith("/%s.%s" % (name, ext)):
                pictured.add(album)
                acknowledged += 1
                break
            if program.ask({"wait": 20}) is None:
                break
        if killed.is_set():
            break
    program.proc.wait(timeout=60)
    return lost, made, acknowledged


def check_pictures(binary, runs, rng):
    """The --pictures check; its exit code."""
    home = tempfile.mkdtemp(prefix="lumetto-kill-")
    sources = picture_sources(tempfile.mkdtemp(prefix="lumetto-pictures-"))
    state = {"names": list(PICTURE_ALBUMS), "pictured": set(), "made": set(), "renames": 0}
    lost_count = made = acknowledged = 0
    for run in range(1, runs + 1):
        lost, n_made, n_ack = run_pictures_once(binary, home, rng, state, sources)
        lost_count += len(lost)
        made += n_made
        acknowledged += n_ack
        print("run %2d: %3d picture changes and renames made, %3d acknowledged before the kill%s" %
              (run, n_made, n_ack, "" if not lost else ": lost: " + ", ".join(lost)))
    program = Program(binary, home)
    program.ask({"wait": 1})
    answer = program.ask({"model": "albumViewModel"})
    lost = find_albums([row["name"] for row in answer["result"]], state) if answer else ["every album"]
    shown = shown_pictures(program, state["names"]) or {}
    lost += ["picture of " + state["names"][a] for a in sorted(state["pictured"])
             if not shows_picture(shown.get(state["names"][a], DEFAULT_PICTURE))]
    lost_count += len(lost)
    program.quit()
    print("%d runs killed while changing pictures and names: %d changes made, %d acknowledged (%d renames), %d lost%s" %
          (runs, made, acknowledged, state["renames"], lost_count, "" if not lost else " (final: " + ", ".join(lost) + ")"))
    print("data folder: " + home)
    return 1 if lost_count else 0


def built_in_problems(program, run):
    """What the start shows wrong of the built-in albums' pictures; None once the program is gone."""
    answer = program.ask({"model": "albumViewModel"})
    if answer is None:
        return None
    names = [row["name"] for row in answer["result"]]
    problems, pictures = [], []
    for names_of_one in BUILT_IN:
        found = [n for n in dict.fromkeys(names_of_one) if n in names]
        if len(found) != 1:
            problems.append("run %d: album %s shown %d times" % (run, names_of_one[0], len(found)))
            continue
        shown = program.ask({"call": "getAlbumImagePath", "args": [found[0]]})
        if shown is None:
            return None
        if not shows_picture(shown["result"]):
            problems.append("run %d: %s lost its picture" % (run, found[0]))
            continue
        with open(shown["result"][len("file://"):], "rb") as f:
            pictures.append(f.read())
    if len(set(pictures)) != len(pictures):
        problems.append("run %d: two built-in albums show one picture" % run)
    return problems


def check_languages(binary, runs, rng, sources):
    """The --languages check; its exit code."""
    home = tempfile.mkdtemp(prefix="lumetto-kill-")
    program = Program(binary, home)
    program.ask({"call": "setLanguage", "args": [0]})
    program.quit()
    program = Program(binary, home)
    for album, source in zip(BUILT_IN, sources):
        for other in BUILT_IN:
            program.ask({"call": "selectAlbum", "args": [other[0], other is album]})
        program.ask({"call": "changeAlbumPicture", "args": [source]})
        while not program.ask({"call": "getAlbumImagePath", "args": [album[0]]})["result"].startswith("file://"):
            program.ask({"wait": 20})
    program.quit()
    problems = []
    for run in range(1, runs + 1):
        language = run % 4
        # A start that sets the language, ended normally: the next start names the albums in it.
        program = Program(binary, home)
        found = built_in_problems(program, run) if program.ask({"wait": 1}) is not None else None
        problems += found or []
        program.ask({"call": "setLanguage", "args": [language]})
        program.quit()
        program = Program(binary, home)
        delay = rng.uniform(0.0, 1.5)
        moment = "while it started" if rng.random() < 0.2 else "after its start"
        if moment == "after its start":
            program.ask({"wait": 1})
        time.sleep(delay)
        program.kill()
        program.proc.wait(timeout=60)
        print("run %2d: language %d, killed %.2f s %s%s" %
              (run, language, delay, moment, "" if not found else ": " + "; ".join(found)))
    program = Program(binary, home)
    program.ask({"wait": 1})
    found = built_in_problems(program, runs + 1)
    problems += ["final: " + p for p in (found if found is not None else ["the program ended"])]
    program.quit()
    print("%d starts in the four languages killed: %d problems" % (runs, len(problems)))
    for problem in problems:
        print("  " + problem)
    print("data folder: " + home)
    return 1 if problems else 0


def read_files(home):
    """The files as JSON objects; the names of those that do not parse."""
    found, damaged = {}, []
    for name in FILES + ["users/user.json"]:
        path = os.path.join(home, name)
        if not os.path.exists(path):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                value = json.load(f)
            if not isinstance(value, dict):
                raise ValueError("not an object")
            found[name] = value
        except ValueError:
            damaged.append(name)
    return found, damaged


def state_of(program):
    """What the program shows; None once it is gone."""
    commands = [{"model": "albumViewModel"}, {"model": "playlistModel"}] + \
        [{"call": getter} for _, getter, _ in SETTINGS.values()]
    answers = [program.ask(c) for c in commands]
    if any(a is None for a in answers):
        return None
    results = [a["result"] for a in answers]
    state = {"albums": [row["name"] for row in results[0]], "recent": [row["fnum1"] for row in results[1]]}
    state.update(zip(SETTINGS, results[2:]))
    return state


def settle(program, killed):
    """Waits until the program has written the settings it was given; False once it is gone."""
    while True:
        answer = program.ask({"state": True})
        if answer is None or killed.is_set():
            return False
        if not answer["result"]["settingsPending"]:
            return True
        if program.ask({"wait": 100}) is None:
            return False


def run_once(binary, home, run, rng, expected, number=signal.SIGKILL):
    """One start: checks what the last run left, makes changes, is killed by the signal of that
    number. Problems found."""
    problems = []
    program = Program(binary, home)
    # The kill comes from another thread at a random moment: one start in ten is killed while it
    # starts, the others a while after their first answer, in the middle of the changes.
    killed = threading.Event()
    answered = threading.Event()
    during_start = rng.random() < 0.1
    delay = rng.uniform(0.0, 3.0) if during_start else rng.uniform(0.0, 4.0)

    def killer():
        if not during_start:
            answered.wait()
        time.sleep(delay)
        killed.set()
        program.kill(number)

    threading.Thread(target=killer, daemon=True).start()
    state = state_of(program) if program.ask({"wait": 1}) is not None else None
    answered.set()
    if state is None:
        # Killed before it could answer: the next start checks the same changes.
        program.proc.wait(timeout=60)
        _, damaged = read_files(home)
        return ["run %d: %s damaged" % (run, name) for name in damaged], 0, 0
    for album in expected["albums"]:
        if album not in state["albums"]:
            problems.append("run %d: album %s lost" % (run, album))
    for song in expected["recent"]:
        if song not in state["recent"]:
            problems.append("run %d: recent song %s lost" % (run, song))
    problems += ["run %d: %s" % (run, p) for p in setting_problems(state, expected)]
    baks = [n for n in os.listdir(os.path.join(home, "settings")) if n.endswith(".bak")] \
        if os.path.isdir(os.path.join(home, "settings")) else []
    if baks:
        problems.append("run %d: damaged files set aside: %s" % (run, baks))
    expected["albums"] = []
    expected["recent"] = []
    for key in SETTINGS:
        expected[key] = [state[key]]

    acknowledged = 0
    made = 0
    pending = []  # changes made but not yet acknowledged: (kind, value)

    def acknowledge(changes):
        nonlocal acknowledged
        for change in changes:
            apply_change(expected, *change, acknowledged=True)
            acknowledged += 1
            TALLY[change[0]] += 1

    burst = rng.randint(1, 8)
    for step in range(200):
        kind = rng.choice(["album", "song"] + list(SETTINGS))
        name = "r%02d-%03d" % (run, step)
        if kind == "album":
            command = {"call": "addAlbum", "args": [name]}
        elif kind == "song":
            name = str(10000 + run * 1000 + step)
            command = {"listSong": {"fnum1": name, "ftit1": "Song " + name, "ftit2": "", "file": SONG}}
        else:
            setter, _, values = SETTINGS[kind]
            name = rng.choice(values)
            command = {"call": setter, "args": [name]}
        if killed.is_set() or program.ask(command) is None:
            break
        made += 1
        pending.append((kind, name))
        if number != signal.SIGKILL:
            # The quit a signal makes writes every change the program has answered.
            acknowledge(pending)
            pending = []
            continue
        # May or may not have reached the disk before a kill: either value is fine.
        apply_change(expected, kind, name, acknowledged=False)
        if program.ask({"wait": 1}) is None or killed.is_set():
            break
        acknowledge([c for c in pending if c[0] in ("album", "song")])
        pending = [c for c in pending if c[0] not in ("album", "song")]
        burst -= 1
        if burst == 0:
            if not settle(program, killed):
                break
            acknowledge(pending)
            pending = []
            burst = rng.randint(1, 8)
    program.proc.wait(timeout=60)
    found, damaged = read_files(home)
    for name in damaged:
        problems.append("run %d: %s damaged" % (run, name))
    return problems, made, acknowledged


def setting_problems(state, expected):
    found = []
    for key in SETTINGS:
        # The volume is kept in 128 steps and shown in percent: one off is the same setting.
        near = [v for v in expected[key] if v == state[key] or (key == "volume" and abs(v - state[key]) <= 1)]
        if not near:
            found.append("%s is %r, expected one of %r" % (key, state[key], expected[key]))
    return found


def apply_change(expected, kind, value, acknowledged):
    if kind == "album":
        if acknowledged:
            expected["albums"].append(value)
    elif kind == "song":
        if acknowledged:
            # A song acknowledged earlier in this run may drop out only past the list's length.
            expected["recent"].append(value)
            expected["recent"] = expected["recent"][-29:]
    else:
        if acknowledged:
            expected[kind] = [value]
        elif value not in expected[kind]:
            expected[kind] = expected[kind] + [value]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--signal", default="KILL", choices=["KILL", "TERM", "INT", "HUP"])
    parser.add_argument("--pictures", action="store_true")
    parser.add_argument("--languages", action="store_true")
    args = parser.parse_args()
    number = getattr(signal, "SIG" + args.signal)
    rng = random.Random(args.seed)
    if args.pictures:
        print("seed %d" % args.seed)
        return check_pictures(args.binary, args.runs, rng)
    if args.languages:
        print("seed %d" % args.seed)
        return check_languages(args.binary, args.runs, rng, picture_sources(tempfile.mkdtemp(prefix="lumetto-pictures-")))
    home = tempfile.mkdtemp(prefix="lumetto-kill-")
    expected = dict({"albums": [], "recent": []}, **{key: [] for key in SETTINGS})
    problems, made, acknowledged = [], 0, 0
    for run in range(1, args.runs + 1):
        if run == 1:
            # The first start picks the defaults: take them as they come.
            expected.update({key: list(values) for key, (_, _, values) in SETTINGS.items()})
            expected["volume"] = list(range(0, 128))
        found, n_made, n_ack = run_once(args.binary, home, run, rng, expected, number)
        problems += found
        made += n_made
        acknowledged += n_ack
        print("run %2d: %3d changes made, %3d acknowledged before the kill%s" %
              (run, n_made, n_ack, "" if not found else ": " + "; ".join(found)))
    # A last start checks what the last kill left, and ends normally.
    program = Program(args.binary, home)
    program.ask({"wait": 1})
    state = state_of(program)
    for album in expected["albums"]:
        if album not in state["albums"]:
            problems.append("final: album %s lost" % album)
    for song in expected["recent"]:
        if song not in state["recent"]:
            problems.append("final: recent song %s lost" % song)
    problems += ["final: " + p for p in setting_problems(state, expected)]
    program.quit()
    _, damaged = read_files(home)
    problems += ["final: %s damaged" % name for name in damaged]
    print("seed %d, %d runs ended by SIG%s: %d changes made, %d acknowledged before the end, %d problems" %
          (args.seed, args.runs, args.signal, made, acknowledged, len(problems)))
    print("acknowledged: " + ", ".join("%d %s" % (n, kind) for kind, n in sorted(TALLY.items())))
    for problem in problems:
        print("  " + problem)
    print("data folder: " + home)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
