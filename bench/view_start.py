"""From process start to the whole of a large image on the screen, for zolk32 beside SAOImage
DS9 (`saods9`, timed from outside only), interleaved, and the resident memory on the way.

Two files are made once and read once before the rounds, so that both programs read them from
the page cache: 8192 x 8192 float32 (256 MiB) and 16384 x 16384 int16 (512 MiB; 1 GiB as
float32), big-endian FITS, a ramp with a ripple.

What each side shows when the clock stops (the same work: the whole image, scaled to fit):
  zolk32  `zolk32 FILE`; as soon as its picture shows (scale 1, the middle of the image) the
          keypad keys zoom out to the fitting scale, the largest scale in the keys' steps (0.1
          with Shift, then 0.01) at which the whole image fits the draw area. The clock stops
          when the draw area shows the whole image at that size, background all round it.
  ds9     `ds9 FILE -zoom to fit`; the clock stops when its frame shows the image (more than a
          handful of grey levels where DS9 draws it).
Each round starts both programs, one after the other, under a private Xvfb (SDL's x11 driver for
zolk32), reads the screen through the X server every few milliseconds, and kills the program.
The keys are typed as a user's keyboard sends them (XTest, 5 ms per key, into the board's window,
found and focused while the program starts), so the driver's own process starts and window
search are not counted as zolk32's time.

Memory: the peak resident size (VmHWM) of every timed run; and for zolk32 a run of its own that
reads the resident size (VmRSS) after each zoom step, from 1 down to the fitting scale and back
up to 1, the screen settled each time.

Goals: zolk32's time at most 0.5 x DS9's; zolk32's resident size at every zoom step at most
1.0 x the image's size in float32 (DS9 holds the image; its peak is printed beside).

    python3 bench/view_start.py [BUILD_DIR] [--rounds N] [--only 8192|16384]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from Xlib import XK, X, display
from Xlib.ext import xtest

from xvfb import start_xvfb

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from shotlib import longest_run  # noqa: E402

GOAL_RATIO = 0.5
GOAL_MEMORY = 1.0
LEVELS = 8           # grey levels that mean a picture is there
BOUND_S = 120.0      # a bound against hangs, not a timing expectation
LENS = 160           # the lens in the draw area's lower right corner is not the picture


def make_fits(path, n, bitpix):
    """A header of a few cards, then big-endian rows: a ramp with a ripple."""
    cards = ["SIMPLE  =                    T", "BITPIX  = %20d" % bitpix, "NAXIS   =                    2",
             "NAXIS1  = %20d" % n, "NAXIS2  = %20d" % n, "END"]
    header = "".join(c.ljust(80) for c in cards).ljust(2880).encode("ascii")
    kind = ">f4" if bitpix == -32 else ">i2"
    x = np.arange(n, dtype=np.float32)
    ripple = np.sin(x * (2048.0 / n) / 300.0).astype(np.float32) * 500
    step = 8192.0 / n
    with open(path, "wb") as f:
        f.write(header)
        for y in range(n):
            row = (x * 0.5 + y * 0.25) * step + ripple * np.float32(np.cos(y * step / 200.0))
            f.write(row.astype(kind).tobytes())
        f.write(b"\0" * (-(n * n * (4 if bitpix == -32 else 2)) % 2880))


def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def grab(dpy, box):
    x, y, w, h = box
    raw = dpy.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    return np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4)[:, :, 2::-1]


def grey_mask(px):
    return (px[:, :, 0] == px[:, :, 1]) & (px[:, :, 1] == px[:, :, 2])


def grey_levels(dpy, box):
    px = grab(dpy, box)
    return len(np.unique(px[grey_mask(px)][:, 0]))


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.strip()


class Zolk:
    """zolk32's draw area and the keys that take it to the fitting scale of an n x n image."""

    CANVAS = (420, 120, 560, 420)  # inside the draw area whatever the picture: the first look

    def __init__(self, argv, env, dpy, n):
        self.argv, self.env, self.dpy, self.n = argv, env, dpy, n
        self.gliph = None
        self.first = 0.0  # when the picture first showed (scale 1), in the last run

    def calibrate(self):
        """The draw area's place (at scale 1 the picture covers it) and the fitting scale."""
        proc = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            t0 = time.perf_counter()
            while time.perf_counter() - t0 < BOUND_S and grey_levels(self.dpy, self.CANVAS) <= LEVELS:
                time.sleep(0.05)
            time.sleep(1.0)
            root = self.dpy.screen()
            px = grab(self.dpy, (0, 0, root.width_in_pixels, root.height_in_pixels))
            grey = grey_mask(px)
            x0, x1 = longest_run(grey[self.CANVAS[1] + 100, :])
            y0, y1 = longest_run(grey[:, self.CANVAS[0] + 100])
            self.gliph = (x0, y0, x1 - x0 + 1, y1 - y0 + 1)
        finally:
            proc.kill()
            proc.wait()
        gw, gh = self.gliph[2], self.gliph[3]
        self.fit = math.floor(min(gw, gh) / self.n * 100.0) / 100.0
        fine = int(round((0.1 - self.fit) * 100))
        self.out_keys = ["shift+KP_Subtract"] * 9 + ["KP_Subtract"] * fine
        self.in_keys = ["KP_Add"] * fine + ["shift+KP_Add"] * 9
        return self.fit

    def whole(self):
        """Whether the draw area shows the whole image at the fitting size, background round it."""
        gx, gy, gw, gh = self.gliph
        px = grab(self.dpy, self.gliph)
        grey = grey_mask(px)
        grey[gh - LENS:, gw - LENS:] = False
        ys, xs = np.nonzero(grey)
        if not len(xs):
            return False
        size = round(self.fit * self.n)
        w, h = xs.max() - xs.min() + 1, ys.max() - ys.min() + 1
        inside = xs.min() > 0 and ys.min() > 0 and xs.max() < gw - 1 and ys.max() < gh - 1
        return inside and abs(w - size) <= 3 and abs(h - size) <= 3 and len(np.unique(px[grey][:, 0])) > LEVELS

    def board(self):
        win = xdo(self.env, "search", "--onlyvisible", "--name", "^ZOLK LAB").split("\n")[0]
        if win:
            xdo(self.env, "windowfocus", "--sync", win)
        return win

    def find_board(self):
        """The board's top-level window once it is viewable, through the X server (no process start)."""
        for child in self.dpy.screen().root.query_tree().children:
            try:
                name = child.get_wm_name()
                if name and str(name).startswith("ZOLK LAB") and \
                        child.get_attributes().map_state == X.IsViewable:
                    return child
            except Exception:  # a window gone between the query and the look
                continue
        return None

    def type_keys(self, disp, keys):
        """The keys through XTest on a connection of their own, 5 ms per key (press, release)."""
        dpy = display.Display(disp)
        try:
            for key in keys:
                mods = key.split("+")[:-1]
                code = dpy.keysym_to_keycode(XK.string_to_keysym(key.split("+")[-1]))
                mcodes = [dpy.keysym_to_keycode(XK.string_to_keysym("Shift_L")) for m in mods if m == "shift"]
                for m in mcodes:
                    xtest.fake_input(dpy, X.KeyPress, m)
                xtest.fake_input(dpy, X.KeyPress, code)
                dpy.sync()
                time.sleep(0.0025)
                xtest.fake_input(dpy, X.KeyRelease, code)
                for m in reversed(mcodes):
                    xtest.fake_input(dpy, X.KeyRelease, m)
                dpy.sync()
                time.sleep(0.0025)
        finally:
            dpy.close()

    def run(self):
        t0 = time.perf_counter()
        proc = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown, typing, win = None, None, None
        try:
            while time.perf_counter() - t0 < BOUND_S and proc.poll() is None:
                if win is None:
                    win = self.find_board()
                    if win is not None:
                        win.set_input_focus(X.RevertToParent, X.CurrentTime)
                        self.dpy.sync()
                if typing is None:
                    if win is not None and grey_levels(self.dpy, self.CANVAS) > LEVELS:
                        self.first = time.perf_counter() - t0
                        typing = threading.Thread(target=self.type_keys, args=(self.env["DISPLAY"], self.out_keys))
                        typing.start()
                elif self.whole():
                    shown = time.perf_counter() - t0
                    break
                time.sleep(0.005)
            peak = status_kb(proc.pid, "VmHWM")
        finally:
            if typing is not None:
                typing.join()
            proc.kill()
            proc.wait()
        return shown, peak

    def settle(self):
        last = None
        for _ in range(200):
            time.sleep(0.15)
            now = grab(self.dpy, self.gliph).tobytes()
            if now == last:
                return
            last = now

    def memory_walk(self):
        """The resident size after each zoom step, down to the fitting scale and back up."""
        proc = subprocess.Popen(self.argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        steps = []
        try:
            t0 = time.perf_counter()
            while time.perf_counter() - t0 < BOUND_S and grey_levels(self.dpy, self.CANVAS) <= LEVELS:
                time.sleep(0.05)
            self.settle()
            win = self.board()
            scale = 1.0
            steps.append((scale, status_kb(proc.pid, "VmRSS")))
            for key in self.out_keys + self.in_keys:
                xdo(self.env, "key", "--window", win, key)
                step = 0.1 if key.startswith("shift") else 0.01
                scale = round(scale + (step if "Add" in key else -step), 2)
                self.settle()
                steps.append((scale, status_kb(proc.pid, "VmRSS")))
            peak = status_kb(proc.pid, "VmHWM")
        finally:
            proc.kill()
            proc.wait()
        return steps, peak


def ds9_run(argv, env, dpy, box):
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    try:
        while time.perf_counter() - t0 < BOUND_S and proc.poll() is None:
            if grey_levels(dpy, box) > LEVELS:
                shown = time.perf_counter() - t0
                break
            time.sleep(0.005)
        peak = status_kb(proc.pid, "VmHWM")
    finally:
        proc.kill()
        proc.wait()
    return shown, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/bench")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", choices=["8192", "16384"])
    args = ap.parse_args()
    zolk = os.path.abspath(os.path.join(args.build, "zolk32", "zolk32"))
    ds9 = shutil.which("ds9")
    if not os.access(zolk, os.X_OK):
        raise SystemExit("no zolk32 in " + args.build)
    work = tempfile.mkdtemp(prefix="view-start-")
    xvfb, disp = start_xvfb()
    missed = []
    try:
        program = os.path.join(work, "program")
        os.makedirs(program)
        shutil.copy(zolk, program)
        env = dict(os.environ, DISPLAY=disp, SDL_VIDEODRIVER="x11", XPA_METHOD="local",
                   XDG_RUNTIME_DIR=work, HOME=work)
        dpy = display.Display(disp)
        # The pointer away from both programs: zolk32's cross-hair stays where its view puts it.
        xdo(env, "mousemove", "1275", "1020")
        files = [(8192, -32, "8192 x 8192 float32"), (16384, 16, "16384 x 16384 int16")]
        if args.only:
            files = [f for f in files if str(f[0]) == args.only]
        with open("/proc/loadavg") as f:
            print("load before: " + " ".join(f.read().split()[:3]))
        for n, bitpix, what in files:
            fits = os.path.join(work, "big%d.fits" % n)
            make_fits(fits, n, bitpix)
            with open(fits, "rb") as f:  # into the page cache
                while f.read(1 << 24):
                    pass
            f32_kb = n * n * 4 // 1024
            zolk_side = Zolk([os.path.join(program, "zolk32"), fits], env, dpy, n)
            fit = zolk_side.calibrate()
            print("== %s (file data %.0f MiB, %.0f MiB as float32): zolk32 zooms to %.2f in %d keys, its draw area "
                  "%d x %d" % (what, n * n * abs(bitpix) / 8 / 2**20, f32_kb / 1024.0, fit, len(zolk_side.out_keys),
                               zolk_side.gliph[2], zolk_side.gliph[3]))
            peers = [("zolk32", zolk_side.run)]
            if ds9:
                peers.append(("ds9", lambda: ds9_run([ds9, fits, "-zoom", "to", "fit"], env, dpy, (60, 300, 600, 360))))
            else:
                print("ds9 not installed (Debian package saods9): zolk32 alone")
            times = {name: [] for name, _ in peers}
            peaks = {name: [] for name, _ in peers}
            print("zolk32 shows the whole image at %.2f (%d x %d pixels) in its draw area; ds9 the whole image "
                  "zoomed to fit its frame" % (fit, round(fit * n), round(fit * n)))
            for r in range(args.rounds):
                for name, run in peers:
                    shown, peak = run()
                    first = " (scale 1 at %.3f s)" % zolk_side.first if name == "zolk32" else ""
                    print("round %d %-7s whole picture %s%s  peak %.1f MiB" %
                          (r, name, "%.3f s" % shown if shown is not None else "never", first, peak / 1024.0))
                    if shown is not None:
                        times[name].append(shown)
                    peaks[name].append(peak)
            for name, _ in peers:
                if times[name]:
                    print("%-7s median %.3f s, peak %.1f MiB (%.2f x the float32 size)" %
                          (name, statistics.median(times[name]), max(peaks[name]) / 1024.0,
                           max(peaks[name]) / f32_kb))
            if ds9 and times["zolk32"] and times["ds9"]:
                ratio = statistics.median(times["zolk32"]) / statistics.median(times["ds9"])
                print("zolk32 / ds9 time: %.2f (goal <= %.1f: %s)" % (ratio, GOAL_RATIO,
                                                                     "met" if ratio <= GOAL_RATIO else "missed"))
                if ratio > GOAL_RATIO:
                    missed.append("%d time" % n)
            if not times["zolk32"]:
                missed.append("%d never whole" % n)
            steps, peak = zolk_side.memory_walk()
            print("zolk32 resident per zoom step (scale MiB): " +
                  ", ".join("%.2f %.0f" % (s, kb / 1024.0) for s, kb in steps))
            most = max(kb for _, kb in steps)
            print("zolk32 resident at most %.1f MiB, peak %.1f MiB: %.2f x the float32 size (goal <= %.1f: %s)" %
                  (most / 1024.0, peak / 1024.0, peak / f32_kb, GOAL_MEMORY,
                   "met" if peak <= GOAL_MEMORY * f32_kb else "missed"))
            if peak > GOAL_MEMORY * f32_kb:
                missed.append("%d memory" % n)
            os.remove(fits)
        with open("/proc/loadavg") as f:
            print("load after: " + " ".join(f.read().split()[:3]))
        if missed:
            print("missed: " + ", ".join(missed))
        return 1 if missed else 0
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
