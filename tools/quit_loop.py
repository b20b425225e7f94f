#!/usr/bin/python3
"""Starts the program again and again and ends it each time as a user or the system would: a
window close (WM_DELETE_WINDOW, as a window manager sends it), SIGTERM, SIGINT, or a drive
script's quit. Runs go with and without a song open, with the test service absent and present,
and at random moments, also while the intro pictures decode (the service makes their decode
last seconds). With --start-picture the quits land before, during and after the start-up
picture: a signal before any window shows, a window close sent to the picture itself, and a
close of the main window once it shows; a close of the picture sent before the main window
shows must end the start before the manager is made (the program's trace says so). With --spread S every run is a window close sent at a
random moment from the first window the program maps (the start-up picture or the main window)
to S seconds after it, to every window it shows then. Every run must end by itself with status 0
within a few seconds of the quit, or, with --limit-starts K, within K times as long as the run
took to show its first window, when that is longer: on a loaded machine the bound grows with
the program's pace. With --scene every run is a close of the main window in one scene: a plain
start, a start with a song file, a big song's load (--big-song), the notice popup, the album
picture's file dialog. --busy N keeps N busy loops on every core while the runs go. The waits for
the program's windows and answers have no time bound: the program shows them or ends.

usage: quit_loop.py --lumetto BIN --service BIN --catalog DIR --song FILE.mid [--runs N]
                    [--ways close,term,int,quit] [--at-decode] [--start-picture] [--spread SECONDS]
                    [--screen WxH] [--window-manager] [--real-sound] [--limit SECONDS]
                    [--limit-starts K] [--busy N] [--scene plain|song|open|popup|dialog] [--big-song FILE]

It runs its own Xvfb screen, with openbox on it when asked. Exit status 0 when every run ended well; one line per run and a
summary with the figures on standard output.
"""
import argparse
import ctypes
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The intro pictures as PNGs of 4096 x 4096 pixels of 16 bits a sample: each decode takes a while.
SLOW_INTRO = "intro_file.jsp=deeppng:4096:4096"
# (service present, song open, quit while an intro picture decodes), in the order the runs of each
# way take them; a quit that is not at a decode comes at a random moment.
COMBINATIONS = [(True, False, True), (False, True, False), (True, True, False), (False, False, False),
                (True, True, True), (True, False, False)]
# The start-up picture's size: its window is told from the main window by it.
START_PICTURE = (640, 360)
# With --start-picture, the runs in turn: (where the quit lands, how it is made).
START_PHASES = [("before", "term"), ("during", "close"), ("after", "close"), ("before", "int"), ("during", "close"),
                ("after", "close")]
# The program's trace line once its pictures' decodes have ended, at every quit after the window.
PICTURES_CLOSED = b"PagePictures closed"
# Its trace line when a quit that came while the windows were made ended the start.
START_CUT_SHORT = b"start cut short"
SANITIZER_MARKS = (b"AddressSanitizer", b"LeakSanitizer", b"runtime error:", b"ThreadSanitizer")


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XWindowAttributes(ctypes.Structure):
    # Up to map_state; the rest is room for the fields after it.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("rest", ctypes.c_long * 8)]


class Screen:
    """Closes top-level windows by their title, as a window manager's close button does."""
    IS_VIEWABLE = 2
    CLIENT_MESSAGE = 33
    NO_EVENT_MASK = 0

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # A window that goes between the listing and the look at it is no error to stop at.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self.handler)
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.protocols = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)

    def shown(self, title, size=None, root=None, level=0):
        """The viewable top-level windows of that title, and of that size when one is given."""
        root = self.x.XDefaultRootWindow(self.display) if root is None else root
        parent, top = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        found = []
        if not self.x.XQueryTree(self.display, root, ctypes.byref(top), ctypes.byref(parent), ctypes.byref(children),
                                 ctypes.byref(count)):
            return found
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        for window in windows:
            name = ctypes.c_char_p()
            attributes = XWindowAttributes()
            if not self.x.XFetchName(self.display, window, ctypes.byref(name)):
                # A window manager's frame holds the program's window.
                if level < 2:
                    found += self.shown(title, size, window, level + 1)
                continue
            titled = name.value == title.encode()
            self.x.XFree(name)
            if titled and self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)) \
                    and attributes.map_state == self.IS_VIEWABLE \
                    and (size is None or (attributes.width, attributes.height) == size):
                found.append(window)
        return found

    def close(self, window):
        event = XEvent()
        event.xclient.type = self.CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.protocols
        event.xclient.format = 32
        event.xclient.data[0] = self.delete
        event.xclient.data[1] = 0  # CurrentTime
        self.x.XSendEvent(self.display, window, 0, self.NO_EVENT_MASK, ctypes.byref(event))
        self.x.XSync(self.display, 0)


def variable_length(number):
    """A MIDI file's variable-length number."""
    out = [number & 0x7F]
    number >>= 7
    while number:
        out.insert(0, 0x80 | (number & 0x7F))
        number >>= 7
    return bytes(out)


def write_dense_song(path, tracks=12, chords=1000, seed=5):
    """A song of about 300 KB, slow to load and draw: every track a run of three-note chords, an
    eighth each."""
    rng = random.Random(seed)
    chunks = []
    for track in range(tracks):
        channel = track % 16
        events = bytearray(b"\x00\xff\x03\x02T" + bytes([ord("A") + track]))
        if track == 0:
            events += b"\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x58\x04\x04\x02\x18\x08"
        events += bytes([0, 0xC0 | channel, 0])
        low = 36 + (track % 6) * 7
        for _ in range(chords):
            root = low + rng.randrange(12)
            notes = (root, root + 4, root + 7)
            for note in notes:
                events += bytes([0, 0x90 | channel, note, 70])
            for k, note in enumerate(notes):
                events += variable_length(240 if k == 0 else 0) + bytes([0x80 | channel, note, 0])
        events += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + len(events).to_bytes(4, "big") + bytes(events))
    with open(path, "wb") as song:
        song.write(b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + tracks.to_bytes(2, "big")
                   + (480).to_bytes(2, "big") + b"".join(chunks))


def start_screen(size):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def start_window_manager(display):
    """openbox on the screen, once it has taken it."""
    env = dict(os.environ, DISPLAY=display)
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
        if b"window id" in check.stdout:
            break
        time.sleep(0.1)
    return manager


class Service:
    """The test service, serving slow intro pictures; it counts the intro pictures it served."""

    def __init__(self, binary, catalog):
        self.process = subprocess.Popen([binary, "--catalog", catalog, "--port", "0", "--fault", SLOW_INTRO],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.root = json.loads(self.process.stdout.readline())["root"]
        self.intro_pictures = 0
        threading.Thread(target=self.count, daemon=True).start()

    def count(self):
        for line in self.process.stdout:
            if b"intro_file.jsp" in line:
                self.intro_pictures += 1

    def stop(self):
        self.process.terminate()
        self.process.wait()


def read_lines(stream, lines):
    for line in stream:
        lines.append(line)


def one_run(args, screen, display, home, way, song, root, service, at_decode, rng, phase=None):
    env = dict(os.environ)
    env.update({"DISPLAY": display, "LUMETTO_HOME": home, "LUMETTO_SERVICE_ROOT": root, "LUMETTO_SOUND": "null",
                "LUMETTO_MSGBOX": "reject", "QT_QUICK_BACKEND": "software"})
    if args.real_sound:
        env.pop("LUMETTO_SOUND")
    trace = tempfile.NamedTemporaryFile(suffix=".log")
    env["NOTARIX_DEBUG"] = trace.name
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    driven = way == "quit" or args.scene in ("open", "popup", "dialog")
    command = [args.lumetto] + (["--drive", "-"] if driven else []) + ([args.song] if song else [])
    errors = tempfile.TemporaryFile()
    intro_before = intro_index(home)
    started = time.monotonic()
    program = subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors)
    try:
        if phase in ("before", "during"):
            run = quit_at_start(args, screen, program, way, phase, started, trace, errors, rng)
        elif phase == "spread":
            run = close_anywhere(args, screen, program, started, errors, rng)
        elif phase == "scene":
            run = close_in_scene(args, screen, program, started, errors, rng)
        else:
            run = quit_once(args, screen, program, way, service, at_decode, started, trace, errors, rng)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    # The user's files are whole, and written at the quit.
    reports = kept_files(home, intro_before, trace, run)
    ok, code, took, wait, others, text, gone = run
    return ok and not reports, code, took, wait, others + reports, text, gone


def intro_index(home):
    """The settings file's intro index, which every quit after the manager was made advances by
    one; None without the file."""
    try:
        with open(os.path.join(home, "settings", "generalsetting.json")) as settings:
            return json.load(settings).get("intro")
    except (OSError, ValueError):
        return None


def damaged_files(home):
    """The JSON files of the data folder that do not read whole."""
    damaged = []
    for folder, _, names in os.walk(home):
        for name in names:
            if name.endswith(".json"):
                try:
                    with open(os.path.join(folder, name)) as text:
                        json.load(text)
                except (OSError, ValueError):
                    damaged.append(name)
    return damaged


def kept_files(home, intro_before, trace, run):
    """What is wrong with the files a run left: a file not whole, or, when the start went as far
    as the manager (the pictures closed at the quit, the start not cut short), the settings not
    written at the quit."""
    reports = ["damaged " + name for name in damaged_files(home)]
    ok, code = run[0], run[1]
    traced = open(trace.name, "rb").read()
    if ok and code == 0 and PICTURES_CLOSED in traced and START_CUT_SHORT not in traced:
        intro = intro_index(home)
        if intro is None or (intro_before is not None and intro != intro_before + 1):
            reports.append("the settings were not kept at the quit")
    return reports


def until(condition, program, pause=0.002):
    """Waits until the condition holds or the program has ended; the condition's last value."""
    while True:
        value = condition()
        if value or program.poll() is not None:
            return value
        time.sleep(pause)


def start_busy_loops(per_core):
    """Busy loops on every core: a loaded machine, the display server and the sender included."""
    cores = len(os.sched_getaffinity(0))
    return [subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(per_core * cores)]


def catches(pid, number):
    """Whether the process has a handler for the signal."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) >> (number - 1) & 1)
    except OSError:
        pass
    return False


def allowed(args, start):
    """The seconds a quit may take in a run whose start (to its first window) took `start`."""
    return max(args.limit, args.limit_starts * start) if args.limit_starts else args.limit


def ending(args, program, errors, asked, start):
    """How the program ended after the quit asked at `asked`: its status ("held" when it outlived
    the bound and was killed), the seconds it took, its standard error and the sanitizers' marks
    in it."""
    try:
        code = program.wait(timeout=allowed(args, start))
    except subprocess.TimeoutExpired:
        # Where it was held, for the report, where gdb is.
        stacks = subprocess.run(["gdb", "-p", str(program.pid), "-batch", "-ex", "thread apply all bt 30"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) if shutil.which("gdb") else None
        errors.write(b"" if stacks is None else b"".join(line + b"\n" for line in stacks.stdout.splitlines()
                              if line.startswith(b"Thread") or b" at ../" in line))
        program.kill()
        program.wait()
        code = "held"
    took = time.monotonic() - asked
    errors.seek(0)
    text = errors.read()
    return code, took, text, [mark.decode() for mark in SANITIZER_MARKS if mark in text]


def gone_after(screen, program, windows, asked):
    """Seconds from the close at `asked` until none of the windows closed shows (the program's
    end at the latest): what the user sees of the quit."""
    until(lambda: not set(windows) & set(screen.shown("Lumetto")), program, 0.02)
    return time.monotonic() - asked


def main_windows(screen):
    """The program's shown windows but the start-up picture."""
    pictures = screen.shown("Lumetto", START_PICTURE)
    return [window for window in screen.shown("Lumetto") if window not in pictures]


def quit_at_start(args, screen, program, way, phase, started, trace, errors, rng):
    """A signal before any window shows, or a close sent to the start-up picture while it shows;
    reports "missed" when the moment passed before the quit was made. A close of the picture
    sent before the main window showed ends the start before the manager is made."""
    reports = []
    while_built = False
    if phase == "before":
        # Once the program handles the signal (before, the signal's own action ends it).
        number = signal.SIGTERM if way == "term" else signal.SIGINT
        until(lambda: catches(program.pid, number), program)
        time.sleep(rng.uniform(0.0, 0.3))
        if screen.shown("Lumetto"):
            reports.append("missed")
        program.send_signal(number)
    else:
        pictures = []
        # Until the picture shows, or the main window does: then its moment has passed.
        def picture_or_main():
            pictures[:] = screen.shown("Lumetto", START_PICTURE)
            return pictures or screen.shown("Lumetto")
        until(picture_or_main, program)
        time.sleep(rng.uniform(0.0, 0.1))
        windows = pictures
        if not pictures:
            # The main window came first: the close goes to it, or nothing would ask the program to end.
            reports.append("missed")
            windows = screen.shown("Lumetto")
        # Looked at before the close goes: the program shows the main window before it takes
        # the events that came while the windows were made.
        while_built = bool(pictures) and not main_windows(screen)
        for window in windows:
            screen.close(window)
    asked = time.monotonic()
    code, took, text, marks = ending(args, program, errors, asked, asked - started)
    reports += marks
    if while_built and START_CUT_SHORT not in open(trace.name, "rb").read():
        reports.append("the start went on after a close while the windows were made")
    ok = code == 0 and took <= allowed(args, asked - started) and all(report == "missed" for report in reports)
    return ok, code, took, asked - started, reports, text, None


def close_anywhere(args, screen, program, started, errors, rng):
    """A close at a random moment from the first window mapped (the start-up picture or the main
    window) to --spread seconds after it, sent to every window of the program shown then."""
    until(lambda: screen.shown("Lumetto"), program)
    start = time.monotonic() - started
    time.sleep(rng.uniform(0.0, args.spread))
    # In the hand-over from the start-up picture to the main window, the next one to show.
    windows = until(lambda: screen.shown("Lumetto"), program)
    asked = time.monotonic()
    for window in windows:
        screen.close(window)
    gone = gone_after(screen, program, windows, asked)
    code, took, text, reports = ending(args, program, errors, asked, start)
    if not windows:
        reports.append("no window")
    ok = code == 0 and took <= allowed(args, start) and not reports
    return ok, code, took, asked - started, reports, text, gone


# What a driven program is asked to do just before the close, and the title of the window it
# then shows beside the main window (None: none).
SCENES = {
    # A song's load: the song is the big one given by --big-song.
    "open": (lambda args: {"listSong": {"fnum1": "1", "ftit1": "Big", "ftit2": "", "file": args.big_song}}, None),
    # The notice popup of a file that is no song.
    "popup": (lambda args: {"call": "onMidiFileOpen", "args": [os.path.abspath(__file__)]}, None),
    # The album picture's file dialog.
    "dialog": (lambda args: {"call": "chooseAlbumPicture"}, "Please choose a file"),
}


def close_in_scene(args, screen, program, started, errors, rng):
    """A close of the main window in a scene: "plain" and "song" at a random moment from the
    first window mapped to --spread seconds after it; a driven scene once the program answers,
    0 to 1 s after asking its work, or once the window it opens shows."""
    until(lambda: screen.shown("Lumetto"), program)
    start = time.monotonic() - started
    reports = []
    if args.scene in SCENES:
        ask, title = SCENES[args.scene]
        answers = []
        threading.Thread(target=read_lines, args=(program.stdout, answers), daemon=True).start()
        program.stdin.write(b'{"wait": 1}\n')
        program.stdin.flush()
        until(lambda: answers, program, 0.005)
        program.stdin.write(json.dumps(ask(args)).encode() + b"\n")
        program.stdin.flush()
        if title is None:
            time.sleep(rng.uniform(0.0, 1.0))
        elif not until(lambda: screen.shown(title), program, 0.005):
            reports.append("no " + title)
    else:
        time.sleep(rng.uniform(0.0, args.spread))
    windows = until(lambda: main_windows(screen) or screen.shown("Lumetto"), program)
    asked = time.monotonic()
    for window in windows:
        screen.close(window)
    gone = gone_after(screen, program, windows, asked)
    code, took, text, marks = ending(args, program, errors, asked, start)
    reports += marks
    ok = code == 0 and took <= allowed(args, start) and not reports
    return ok, code, took, asked - started, reports, text, gone


def quit_once(args, screen, program, way, service, at_decode, started, trace, errors, rng):
    answers = []
    threading.Thread(target=read_lines, args=(program.stdout, answers), daemon=True).start()
    served = service.intro_pictures
    # Once the program runs (its window is up, a script has had its first answer): a random moment
    # of its start, or one while an intro picture decodes, once one has come.
    until(lambda: screen.shown("Lumetto"), program, 0.005)
    start = time.monotonic() - started
    if way == "quit":
        program.stdin.write(b'{"wait": 1}\n')
        program.stdin.flush()
        until(lambda: answers, program, 0.005)
    if at_decode:
        while service.intro_pictures == served and program.poll() is None and time.monotonic() - started < 60:
            time.sleep(0.01)
        time.sleep(rng.uniform(0.2, 1.5))
    else:
        time.sleep(rng.uniform(0.0, 3.5))
    asked = time.monotonic()
    wait = asked - started
    window_made = bool(screen.shown("Lumetto"))
    if program.poll() is None:
        if way == "close":
            for window in screen.shown("Lumetto"):
                screen.close(window)
        elif way == "quit":
            program.stdin.write(b'{"quit": 0}\n')
            program.stdin.flush()
        else:
            program.send_signal(signal.SIGTERM if way == "term" else signal.SIGINT)
    code, took, text, reports = ending(args, program, errors, asked, start)
    if window_made and PICTURES_CLOSED not in open(trace.name, "rb").read():
        reports.append("the pictures were not closed")
    ok = code == 0 and took <= allowed(args, start) and not reports
    return ok, code, took, wait, reports, text, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lumetto", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--catalog", required=True)
    parser.add_argument("--song", required=True)
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--ways", default="close,term,int,quit")
    parser.add_argument("--at-decode", action="store_true", help="every quit while an intro picture decodes")
    parser.add_argument("--start-picture", action="store_true",
                        help="quits before, during and after the start-up picture, in turn")
    parser.add_argument("--spread", type=float, default=0.0,
                        help="every run a close from the first window mapped to this many seconds after it")
    parser.add_argument("--screen", default="1366x768", help="the screen's size, WxH")
    parser.add_argument("--window-manager", action="store_true", help="openbox frames the windows")
    parser.add_argument("--real-sound", action="store_true", help="the real sound back end, not the null one")
    parser.add_argument("--limit", type=float, default=5.0, help="seconds a quit may take")
    parser.add_argument("--limit-starts", type=float, default=0.0,
                        help="a quit may take this many times as long as the run's start to its first window, "
                             "when that is longer than --limit")
    parser.add_argument("--busy", type=int, default=0,
                        help="busy loops on every core this process may run on (taskset) while the runs go")
    parser.add_argument("--scene", choices=["plain", "song", "open", "popup", "dialog"],
                        help="every run a close of the main window in that scene: no song, a song file, "
                             "a big song's load, the notice popup, the album picture's file dialog")
    parser.add_argument("--big-song", help="the song the open scene loads (default: --song)")
    parser.add_argument("--dense-song", action="store_true",
                        help="runs with a song take a dense song of about 300 KB (twelve tracks of three-note "
                             "chords) on the command line in place of --song")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    songs = tempfile.TemporaryDirectory()
    if args.dense_song:
        args.song = os.path.join(songs.name, "dense.mid")
        write_dense_song(args.song)
    args.big_song = os.path.abspath(args.big_song or args.song)
    rng = random.Random(args.seed)
    ways = args.ways.split(",")

    # Stopped, it still ends its screen and service.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))
    server, display = start_screen(args.screen)
    manager = start_window_manager(display) if args.window_manager else None
    service = Service(args.service, args.catalog)
    absent = "http://127.0.0.1:9/"
    homes = tempfile.TemporaryDirectory()
    failures = 0
    figures = {}
    busy = start_busy_loops(args.busy)
    try:
        screen = Screen(display)
        for run in range(args.runs):
            way = ways[run % len(ways)]
            present, song, at_decode = COMBINATIONS[(run // len(ways)) % len(COMBINATIONS)]
            if args.at_decode:
                present, at_decode = True, True
            phase = None
            if args.start_picture:
                phase, way = START_PHASES[run % len(START_PHASES)]
                at_decode = False
            if args.spread > 0:
                phase, way, at_decode = "spread", "close", False
            if args.scene:
                phase, way, at_decode = "scene", "close", False
                song = args.scene == "song"
            home = os.path.join(homes.name, "present" if present else "absent")
            os.makedirs(home, exist_ok=True)
            ok, code, took, wait, reports, text, gone = one_run(args, screen, display, home, way, song,
                                                                service.root if present else absent, service,
                                                                at_decode, rng, phase)
            figures.setdefault(way, []).append(took)
            if gone is not None:
                figures.setdefault("gone", []).append(took - gone)
            failures += 0 if ok else 1
            print("run %3d %-5s song=%d service=%d%s quit at %.2f s: status %s after %.2f s%s%s" %
                  (run + 1, way, song, present, " decoding" if at_decode else " " + phase if phase else "", wait,
                   code, took, "" if gone is None else " (window gone after %.2f s)" % gone,
                   " " + ",".join(reports) if reports else ""), flush=True)
            if not ok:
                sys.stdout.write(text.decode(errors="replace")[-12000:])
    finally:
        service.stop()
        if manager is not None:
            manager.terminate()
            manager.wait()
        server.terminate()
        server.wait()
        for loop in busy:
            loop.kill()
            loop.wait()
    # "gone": from the closed windows' going to the program's end.
    for way, times in figures.items():
        ordered = sorted(times)
        print("%-5s %3d runs: longest quit %.2f s, median %.2f s, mean %.2f s" %
              (way, len(times), ordered[-1], ordered[len(ordered) // 2], sum(times) / len(times)))
    print("%d of %d runs failed" % (failures, args.runs))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
