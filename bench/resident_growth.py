"""What zolk32 keeps of the work it has finished: the resident size (VmRSS) left behind by vector
objects drawn and deleted, by sources opened and closed and by frames played.

The release build runs under a private Xvfb (SDL's x11 driver) with a 1024 x 1024 float32
picture that covers its draw area at scale 1, and is driven as a user drives it, through its own
keys and mouse (xdotool):
  objects  for each kind, 200 times: the kind's key over the picture (F5 polyline, F6 curve, F7
           rectangle, Shift+F7 ellipse, F8 point), a drag (the point: Enter), Escape, a click on
           the object and Delete. Two places in turn, so that no click pairs with the last one.
  sources  100 times: a second start hands "/open" of a small picture over; once it shows,
           Ctrl+W closes it and the large picture shows again.
  frames   a raw file of 1000 small frames played in a loop (Alt+Enter at 50 frames a second);
           each frame shows its own number in ten black or white stripes, which the screen is
           read for.
The first 10 rounds of each are a warm-up; then the resident size is read every 10 rounds (every
100 frames, from frame 10 through one loop and back to frame 10, while they play), with the
program settled (the screen and its processor time still) between objects and sources. The
growth per object, per source and per 100 frames is the median of the growths between two
readings: memory kept by each round raises every step alike, while a cache of a bounded size
that takes another block now and then (the text runs' texture pages, up to four, the GL
driver's) raises one step and memory that comes and goes raises one and lowers the next. The
whole growth is printed beside it: the least of the last three readings over the least of the
first three. Goal: a median growth of at most 4 KiB each, i.e. flat. The first rounds of each phase are also checked on the
screen: the object shows and is gone again, the source shows and goes.

    python3 bench/resident_growth.py [BUILD_DIR] [--objects N] [--sources N] [--frames N]
                                     [--only objects|sources|frames] [--kinds K,...] [--trace]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from Xlib import X, display

from xvfb import start_xvfb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from shotlib import longest_run  # noqa: E402

GOAL_KIB = 4.0
WARM = 10
BOUND_S = 120.0  # a bound against hangs, not a timing expectation
KINDS = [("polyline", "F5"), ("curve", "F6"), ("rectangle", "F7"), ("ellipse", "shift+F7"), ("point", "F8")]
STRIPES = 10  # bits of a frame's number
STRIPE_W = 16
FRAME_H = 48
# Places on the board window's player page.
LOOP_BUTTON = (566, 631)
PERIOD_FIELD = (589, 673)


def fits(path, cards, data):
    """A FITS file of the cards (key, value) and big-endian data."""
    lines = ["SIMPLE  =                    T"] + ["%-8s= %20s" % kv for kv in cards] + ["END"]
    header = "".join(line.ljust(80) for line in lines)
    with open(path, "wb") as f:
        f.write(header.ljust(-(-len(header) // 2880) * 2880).encode("ascii"))
        raw = data.tobytes()
        f.write(raw + b"\0" * (-len(raw) % 2880))


def make_files(work, frames):
    big = os.path.join(work, "large.fits")
    y, x = np.mgrid[0:1024, 0:1024]
    fits(big, [("BITPIX", -32), ("NAXIS", 2), ("NAXIS1", 1024), ("NAXIS2", 1024)],
         ((x * 7 + y * 13) % 251).astype(">f4"))
    small = os.path.join(work, "small.fits")
    y, x = np.mgrid[0:150, 0:200]
    fits(small, [("BITPIX", 16), ("NAXIS", 2), ("NAXIS1", 200), ("NAXIS2", 150)], (x + y).astype(">i2"))
    # Frame k: ten stripes, white where k has a bit (the highest first), then a white and a
    # black one, so that every frame spans the same range. The player steps through the pictures
    # of a raw file, described by its script file.
    cube = os.path.join(work, "frames.raw")
    width = (STRIPES + 2) * STRIPE_W
    k = np.arange(frames)
    bits = ((k[:, None] >> np.arange(STRIPES - 1, -1, -1)[None, :]) & 1) * 255
    row = np.concatenate([bits, np.full((frames, 1), 255), np.zeros((frames, 1), int)], axis=1)
    np.repeat(row, STRIPE_W, axis=1)[:, None, :].repeat(FRAME_H, axis=1).astype(np.uint8).tofile(cube)
    with open(os.path.join(work, "frames.fs"), "w") as f:
        f.write('SELECT ( URL = "frames.raw" )\n{\n  BITPIX=8; UNSIGNED=1; SIZEX=%d; SIZEY=%d;\n}\n' % (width, FRAME_H))
    return big, small, cube


def status_kb(pid, key="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise SystemExit("no %s for the program" % key)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


class Program:
    """zolk32 under the private X server: its window, its screen and the user's hands."""

    def __init__(self, argv, env, disp):
        self.env = env
        self.dpy = display.Display(disp)
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.argv0 = argv[0]
        self.canvas = None

    def alive(self):
        return self.proc.poll() is None

    def xdo(self, *args):
        r = subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        return r.stdout.strip()

    def grab(self, box):
        x, y, w, h = box
        raw = self.dpy.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4)[:, :, 2::-1].copy()

    def wait(self, what, cond):
        t0 = time.monotonic()
        while not cond():
            if not self.alive():
                raise SystemExit("zolk32 ended while waiting for " + what)
            if time.monotonic() - t0 > BOUND_S:
                raise SystemExit("zolk32 did not reach: " + what)
            time.sleep(0.02)

    def settle(self):
        """Until the screen and the program's processor time stand still for a moment."""
        last, still = None, 0
        t0 = time.monotonic()
        while still < 3 and time.monotonic() - t0 < BOUND_S:
            now = (self.grab(self.canvas).tobytes(), cpu_ticks(self.proc.pid))
            still = still + 1 if now == last else 0
            last = now
            time.sleep(0.1)

    def start(self):
        """The board shown and focused; the draw area found: the grey picture covers it."""
        def board():
            win = self.xdo("search", "--onlyvisible", "--name", "^ZOLK LAB").split("\n")[0]
            return win or None
        self.wait("its board window", board)
        self.win = board()
        self.xdo("windowfocus", "--sync", self.win)
        screen = self.dpy.screen()
        self.wait("the picture", lambda: self.picture_shown(
            self.grab((0, 0, screen.width_in_pixels, screen.height_in_pixels))))
        self.settle()

    def picture_shown(self, px):
        grey = (px[:, :, 0] == px[:, :, 1]) & (px[:, :, 1] == px[:, :, 2]) & (px[:, :, 0] > 20)
        rows = np.nonzero(grey.sum(axis=1) > 300)[0]
        cols = np.nonzero(grey.sum(axis=0) > 300)[0]
        if len(rows) < 300 or len(cols) < 300:
            return False
        self.area = (int(cols.min()), int(rows.min()), int(cols.max() - cols.min() + 1),
                     int(rows.max() - rows.min() + 1))
        # Inside the grey region, short of the lens in its lower right corner.
        x0, y0 = cols.min() + 8, rows.min() + 8
        self.canvas = (int(x0), int(y0), int(min(cols.max() - x0 - 8, 520)), int(min(rows.max() - y0 - 8, 400)))
        return True

    def click(self, spot):
        """A click at a place of the board window (window coordinates)."""
        self.xdo("mousemove", "--window", self.win, spot[0], spot[1], "click", 1)
        time.sleep(0.6)  # past the double-click time: the next click is one of its own

    def key(self, *keys):
        # Through the keyboard to the focused board (the view reads the modifiers from it).
        self.xdo("windowfocus", "--sync", self.win, "key", *keys)


TRACING = False
EVERY = 10  # rounds between two readings
ENDS = 3    # readings at each end


def growth(what, marks, unit=1):
    """The growth per `unit` rounds from readings (rounds done, KiB) taken every EVERY rounds
    from the warm-up's end. A row (what, before, after, whole, steady): the least of the first
    ENDS readings, the least of the last ENDS, the growth from the one to the other (memory that
    comes and goes counts at neither end) and the median of the growths between two readings
    (a bounded cache's occasional block counts in one step, memory kept by every round in
    all)."""
    if TRACING:
        print("%s: %s" % (what, ", ".join("%d %d" % m for m in marks)))
    first = min(marks[:ENDS], key=lambda m: m[1])
    last = min(marks[-ENDS:], key=lambda m: m[1])
    steps = sorted((b[1] - a[1]) * unit / max(b[0] - a[0], 1) for a, b in zip(marks, marks[1:]))
    steady = (steps[(len(steps) - 1) // 2] + steps[len(steps) // 2]) / 2 if steps else 0.0
    return (what, first[1], last[1], (last[1] - first[1]) * unit / max(last[0] - first[0], 1), steady)


class Drawer:
    """One kind of object, drawn and deleted at two places in turn."""

    def __init__(self, prog, key):
        self.p, self.keyname = prog, key
        x, y, w, h = prog.canvas
        self.places = [(x + 60, y + 60), (x + 260, y + 200)]
        self.rest = (x + w - 30, y + 30)  # keys reach the view while the pointer is over it
        self.box = lambda i: (self.places[i][0] - 20, self.places[i][1] - 20, 160, 130)

    def once(self, i):
        (ax, ay), p = self.places[i % 2], self.p
        bx, by = ax + 100, ay + 80
        p.xdo("mousemove", ax - 3, ay - 3, "mousemove", ax, ay)
        if self.keyname == "F8":
            p.key("F8", "Return", "Escape")
            hit = (ax, ay)
        else:
            p.key(self.keyname)
            p.xdo("mousedown", 1, "mousemove", ax + 20, ay + 16, "mousemove", ax + 60, ay + 48,
                  "mousemove", bx, by, "mouseup", 1)
            p.key("Escape")
            hit = ((ax + bx) // 2, (ay + by) // 2)
        shown = None
        if i < 3:
            p.xdo("mousemove", *self.rest)
            p.settle()
            shown = p.grab(self.box(i % 2))
        p.xdo("mousemove", hit[0], hit[1], "click", 1, "mousemove", *self.rest)
        p.key("Delete")
        return shown


def objects(prog, rounds, kinds):
    rows = []
    for name, key in KINDS:
        if kinds and name not in kinds:
            continue
        d = Drawer(prog, key)
        prog.xdo("mousemove", *d.rest)
        prog.settle()
        empty = [prog.grab(d.box(0)), prog.grab(d.box(1))]
        marks = []
        for i in range(rounds):
            shown = d.once(i)
            if shown is not None:
                prog.settle()
                if np.array_equal(shown, empty[i % 2]):
                    raise SystemExit("the %s was not drawn (round %d)" % (name, i))
                if not np.array_equal(prog.grab(d.box(i % 2)), empty[i % 2]):
                    raise SystemExit("the %s was not deleted (round %d)" % (name, i))
            if i + 1 >= WARM and (i + 1 - WARM) % EVERY == 0 or i + 1 == rounds:
                prog.settle()
                marks.append((i + 1, status_kb(prog.proc.pid)))
        for i in (0, 1):
            if not np.array_equal(prog.grab(d.box(i)), empty[i]):
                raise SystemExit("a %s stayed after its Delete" % name)
        rows.append(growth("per " + name, marks))
    return rows


def sources(prog, small, rounds):
    x, y, w, h = prog.canvas
    corner = (x, y, 4, 4)

    def covered():
        px = prog.grab(corner)
        return bool(((px[:, :, 0] == px[:, :, 1]) & (px[:, :, 1] == px[:, :, 2])).all())
    prog.xdo("mousemove", x + w - 30, y + 30)
    prog.settle()
    marks = []
    for i in range(rounds):
        subprocess.run([prog.argv0, "/open", small], env=prog.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=BOUND_S)
        prog.wait("the small picture shown", lambda: not covered())
        prog.key("ctrl+w")
        prog.wait("the large picture back", covered)
        if i + 1 >= WARM and (i + 1 - WARM) % EVERY == 0 or i + 1 == rounds:
            prog.settle()
            marks.append((i + 1, status_kb(prog.proc.pid)))
    return [growth("per source", marks)]


def frames(prog, cube, count):
    """Plays the frames in a loop; the resident size every 100 frames while they play."""
    x, y, w, h = prog.canvas
    subprocess.run([prog.argv0, "/open", cube], env=prog.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=BOUND_S)
    width = (STRIPES + 2) * STRIPE_W

    def number():
        """The frame shown, read from its stripes; None while no whole frame shows."""
        ax, ay, aw, ah = prog.area
        px = prog.grab((ax, ay + ah // 2 - 40, aw, 80))
        grey = (px[:, :, 0] == px[:, :, 1]) & (px[:, :, 1] == px[:, :, 2])
        for row in range(0, 80, 3):
            left, right = longest_run(grey[row])
            if right - left + 1 != width:
                continue
            v = px[row, left:right + 1, 0].astype(int)
            stripe = [v[b * STRIPE_W + 3:(b + 1) * STRIPE_W - 3].mean() for b in range(STRIPES + 2)]
            if stripe[STRIPES] > 200 and stripe[STRIPES + 1] < 50:
                return int("".join("1" if m > 128 else "0" for m in stripe[:STRIPES]), 2)
        return None
    prog.wait("the first frame", lambda: number() == 0)
    prog.settle()
    # Loop on, 50 frames a second typed into the period field.
    prog.click(LOOP_BUTTON)
    prog.click(PERIOD_FIELD)
    prog.key("ctrl+a", "5", "0", "Return")
    prog.xdo("mousemove", x + w - 30, y + 30)
    prog.settle()
    prog.key("alt+Return")
    # Frames played so far, from the numbers shown (the loop starts again at 0).
    played = {"last": 0, "count": 0}

    def advance():
        n = number()
        if n is not None:
            last = played["last"]
            if n != last:
                played["count"] += (n - last) % count
            played["last"] = n
        return played["count"]

    # A reading every 100 frames from frame WARM on, through one loop and back to frame WARM.
    marks = []
    for at in range(WARM, count + WARM + 1, 100):
        prog.wait("frame %d" % at, lambda: advance() >= at)
        marks.append((played["count"], status_kb(prog.proc.pid)))
    prog.key("alt+Return")
    return [growth("per 100 frames", marks, 100)]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(root, "build", "bench"))
    ap.add_argument("--objects", type=int, default=200)
    ap.add_argument("--sources", type=int, default=100)
    ap.add_argument("--frames", type=int, default=1000)
    ap.add_argument("--only", choices=["objects", "sources", "frames"])
    ap.add_argument("--kinds", help="the kinds of object to draw, by name, comma-separated (default: all)")
    ap.add_argument("--trace", action="store_true", help="the resident size on the way as well")
    args = ap.parse_args()
    global TRACING
    TRACING = args.trace
    built = os.path.join(args.build, "zolk32", "zolk32")
    if not os.access(built, os.X_OK):
        raise SystemExit("no program at " + built)
    work = tempfile.mkdtemp(prefix="resident-growth-")
    xvfb, disp = start_xvfb()
    prog = None
    try:
        program = os.path.join(work, "program", "zolk32")
        os.makedirs(os.path.dirname(program))
        shutil.copy(built, program)
        os.makedirs(os.path.join(work, "run"))
        env = dict(os.environ, DISPLAY=disp, SDL_VIDEODRIVER="x11", XDG_RUNTIME_DIR=os.path.join(work, "run"),
                   HOME=work, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
        big, small, cube = make_files(work, args.frames)
        prog = Program([program, "/exitdlg", "off", big], env, disp)
        prog.start()
        start_kb = status_kb(prog.proc.pid)
        rows = []
        if args.only in (None, "objects"):
            rows += objects(prog, args.objects, args.kinds.split(",") if args.kinds else [])
        if args.only in (None, "sources"):
            rows += sources(prog, small, args.sources)
        if args.only in (None, "frames"):
            rows += frames(prog, cube, args.frames)
        log = open(os.path.join(os.path.dirname(program), "zolk32.log"), errors="replace").read()
        if "platform: SDL x11, " not in log:
            raise SystemExit("the x11 driver was not the one in use")
        print("zolk32 resident at the start: %.1f MiB; after a warm-up of %d rounds (least readings, KiB):" %
              (start_kb / 1024.0, WARM))
        print("%-16s %12s %12s %12s %12s" % ("", "first", "last", "whole", "median"))
        missed = []
        for what, before, after, whole, steady in rows:
            print("%-16s %12d %12d %12.1f %12.1f" % (what, before, after, whole, steady))
            if steady > GOAL_KIB:
                missed.append(what)
        print("goal: a median growth of at most %.0f KiB each: %s" %
              (GOAL_KIB, "missed " + ", ".join(missed) if missed else "met"))
        return 1 if missed else 0
    finally:
        if prog is not None:
            prog.proc.kill()
            prog.proc.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
