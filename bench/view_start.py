"""From process start to the first presented frame that shows a large FITS image, and the peak
resident memory, for zolk32 beside SAOImage DS9 (`saods9`, timed from outside only).

An 8192 x 8192 float32 FITS file (256 MiB) is made once. Each round, interleaved, starts
`zolk32 FILE` and `ds9 FILE -zoom to fit` under a private Xvfb (SDL's x11 driver for zolk32)
and reads the screen every few milliseconds through the X server until the program's picture
area holds the image (more than a handful of grey levels where the program shows its picture:
zolk32's canvas, DS9's frame below its panel); the time from the start of the process to that
moment and the process's peak resident size (VmHWM) then are printed, and the process is
killed. zolk32 shows the image at its default zoom of 1 (it reads and converts only the part
the view needs); DS9 fits the whole image into its frame. Goals: at most 0.7 x DS9's time,
peak memory at most 1.5 x the image's float32 size.

    python3 bench/view_start.py [BUILD_DIR] [--rounds N] [--size N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from Xlib import X, display

from xvfb import start_xvfb

GOAL_RATIO = 0.7
GOAL_MEMORY = 1.5
LEVELS = 8           # grey levels that mean the picture is there
BOUND_S = 120.0      # a bound against hangs, not a timing expectation


def make_fits(path, n):
    # A header of 36 cards, then big-endian float32 rows: a ramp with a ripple.
    cards = ["SIMPLE  =                    T", "BITPIX  =                  -32", "NAXIS   =                    2",
             "NAXIS1  = %20d" % n, "NAXIS2  = %20d" % n, "END"]
    header = "".join(c.ljust(80) for c in cards).ljust(2880).encode("ascii")
    x = np.arange(n, dtype=np.float32)
    ripple = np.sin(x / 300.0).astype(np.float32) * 500
    with open(path, "wb") as f:
        f.write(header)
        for y in range(n):
            row = x * 0.5 + y * 0.25 + ripple * np.float32(np.cos(y / 200.0))
            f.write(row.astype(">f4").tobytes())
        f.write(b"\0" * (-(n * n * 4) % 2880))


def peak_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def grey_levels(dpy, box):
    x, y, w, h = box
    raw = dpy.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    px = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 4)[:, :3]
    grey = px[(px[:, 0] == px[:, 1]) & (px[:, 1] == px[:, 2])][:, 0]
    return len(np.unique(grey))


def run(argv, env, dpy, box):
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    try:
        while time.perf_counter() - t0 < BOUND_S and proc.poll() is None:
            if grey_levels(dpy, box) > LEVELS:
                shown = time.perf_counter() - t0
                break
            time.sleep(0.005)
        peak = peak_kb(proc.pid)
    finally:
        proc.kill()
        proc.wait()
    return shown, peak


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/hM")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--size", type=int, default=8192)
    args = ap.parse_args()
    zolk = os.path.abspath(os.path.join(args.build, "zolk32", "zolk32"))
    ds9 = shutil.which("ds9")
    if not os.access(zolk, os.X_OK):
        raise SystemExit("no zolk32 in " + args.build)
    work = tempfile.mkdtemp(prefix="view-start-")
    xvfb, disp = start_xvfb()
    try:
        fits = os.path.join(work, "big.fits")
        make_fits(fits, args.size)
        f32_kb = args.size * args.size * 4 // 1024
        program = os.path.join(work, "program")
        os.makedirs(program)
        shutil.copy(zolk, program)
        env = dict(os.environ, DISPLAY=disp, SDL_VIDEODRIVER="x11", XPA_METHOD="local",
                   XDG_RUNTIME_DIR=work, HOME=work)
        dpy = display.Display(disp)
        peers = [("zolk32", [os.path.join(program, "zolk32"), fits], (420, 120, 560, 420))]
        if ds9:
            peers.append(("ds9", [ds9, fits, "-zoom", "to", "fit"], (60, 300, 600, 360)))
        else:
            print("ds9 not installed (Debian package saods9): zolk32 alone")
        times = {name: [] for name, _, _ in peers}
        peaks = {name: [] for name, _, _ in peers}
        for r in range(args.rounds):
            for name, argv, box in peers:
                shown, peak = run(argv, env, dpy, box)
                print("round %d %-7s shown %s  peak %.1f MiB" %
                      (r, name, "%.3f s" % shown if shown is not None else "never", peak / 1024.0))
                if shown is not None:
                    times[name].append(shown)
                peaks[name].append(peak)
        print("image: %d x %d float32, %.1f MiB" % (args.size, args.size, f32_kb / 1024.0))
        for name, _, _ in peers:
            if times[name]:
                print("%-7s median %.3f s, peak %.1f MiB (%.2f x the float32 size)" %
                      (name, statistics.median(times[name]), max(peaks[name]) / 1024.0,
                       max(peaks[name]) / f32_kb))
        if ds9 and times["zolk32"] and times["ds9"]:
            ratio = statistics.median(times["zolk32"]) / statistics.median(times["ds9"])
            print("zolk32 / ds9 time: %.2f (goal <= %.1f)" % (ratio, GOAL_RATIO))
        if times["zolk32"]:
            print("zolk32 memory goal (<= %.1f x): %s" %
                  (GOAL_MEMORY, "met" if max(peaks["zolk32"]) <= GOAL_MEMORY * f32_kb else "missed"))
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
