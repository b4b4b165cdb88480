"""Start-up of zolk32 to its whole board on the screen, against the floor, and its resident memory,
measured the way a user sees it.

Each run starts the program under a private Xvfb (1280 x 1024, SDL's x11 driver) through the screen
watcher (bench/screen_watch.c, compiled here with the system's compiler), which grabs the whole
screen every few milliseconds from the spawn on. Once the screen has not changed for a while, the
program is ended; its time is that of the first grab, counted from the spawn, in which every pixel
equals the screen it settled to. Its peak resident size is that of the whole run; its processor
time until then is printed beside (it compares better than the time on a loaded machine).

The programs, interleaved round by round:
  - zolk32 with no file, as a user starts it (a file named on the command line would open after
    the board);
  - the toolkit's demo opening one window of the size of the board (for reference: what SDL, Mesa
    and the toolkit cost);
  - the floor (bench/board_floor.c): SDL and Mesa alone making one window of the same size with
    one GL context of the same attributes and presenting one frame, with nothing of ours. With
    Mesa's llvmpipe the floor already loads LLVM.
Reported: the medians of each side, and the medians of the per-round ratios zolk32 / floor (both
ran moments apart, so a ratio holds up better than either time on a loaded machine). Goals: the
whole board within 1.3 x the floor's time and 1.3 x its peak resident size.

    python3 bench/board_start.py [BUILD_DIR] [--rounds N] [--cpus LIST]

--cpus pins every program run to those processors (taskset), the same set for each side.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from xvfb import board_args, build_floor, build_watcher, start_xvfb

GOAL_TIME = 1.3
GOAL_MEMORY = 1.3
SETTLE_MS = 1000  # the screen unchanged this long is the board left to settle
WATCH = re.compile(r"screen: settled ([\d.]+) ms, changes (\d+), grabs \d+ \(every ([\d.]+) ms\), last change "
                   r"[\d.]+ ms, peak (\d+) KiB, processor [\d.]+ ms; then: processor ([\d.]+) ms")


class Runs:
    def __init__(self):
        self.ms, self.mib, self.cpu, self.every, self.changes = [], [], [], [], []

    def add(self, watcher, argv, env, name):
        out = subprocess.run([watcher, "--settle", str(SETTLE_MS), "--"] + argv, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        m = WATCH.search(out.stdout.decode(errors="replace"))
        if out.returncode != 0 or not m:
            raise SystemExit(f"{name}: {out.stderr.decode(errors='replace').strip()[-400:]}")
        self.ms.append(float(m.group(1)))
        self.changes.append(int(m.group(2)))
        self.every.append(float(m.group(3)))
        self.mib.append(int(m.group(4)) / 1024.0)
        self.cpu.append(float(m.group(5)))

    def line(self, what):
        med = statistics.median
        return (f"{what} {med(self.ms):.0f} ms (min {min(self.ms):.0f}, max {max(self.ms):.0f}), "
                f"peak {med(self.mib):.1f} MiB; screen changes {med(self.changes):.0f}; "
                f"processor until then {med(self.cpu):.0f} ms")


def ratio(ours, floor):
    return statistics.median(a / b for a, b in zip(ours, floor))


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    root, args, built, pin = board_args(15)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(work, "run"))
        program = os.path.join(work, "program", "zolk32")
        os.makedirs(os.path.dirname(program))
        shutil.copy(built, program)
        watcher = build_watcher(root, work)
        floor = build_floor(root, work)
        if not watcher or not floor:
            print("no screen watcher or floor (no C compiler, or no SDL, GL or X11 development files): "
                  "nothing measured")
            return 1
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", XDG_RUNTIME_DIR=os.path.join(work, "run"))
        demo = os.path.join(args.build, "tools", "gwdemo")
        ours, demo_runs, floor_runs = Runs(), Runs(), Runs()
        load_before = load()
        for _ in range(args.rounds):
            ours.add(watcher, pin + [program], env, "zolk32")
            if os.access(demo, os.X_OK):
                demo_runs.add(watcher, pin + [demo, "--log", os.path.join(work, "gwdemo.log"), "--open", "860x698"],
                              env, "gwdemo")
            floor_runs.add(watcher, pin + [floor, "--stay"], env, "floor")
        load_after = load()
        log = open(os.path.join(os.path.dirname(program), "zolk32.log"), errors="replace").read()
        if "platform: SDL x11, " not in log:
            raise SystemExit("the x11 driver was not the one in use")
        print(f"machine load (1, 5, 15 min): before {load_before}, after {load_after}")
        print(f"screen grabbed every {statistics.median(ours.every + floor_runs.every):.1f} ms; "
              f"settled: unchanged for {SETTLE_MS} ms")
        print(f"zolk32 ({args.rounds} runs): {ours.line('whole board on the screen')}")
        if demo_runs.ms:
            print(f"the toolkit alone (gwdemo, one window of the same size): {demo_runs.line('its window')}")
        print(f"floor (SDL and Mesa alone, one window, one frame): {floor_runs.line('its frame')}")
        t = ratio(ours.ms, floor_runs.ms)
        m = ratio(ours.mib, floor_runs.mib)
        c = ratio(ours.cpu, floor_runs.cpu)
        print(f"zolk32 / floor, median of the rounds: {t:.2f} x the time, {m:.2f} x the peak resident memory "
              f"({c:.2f} x the processor time)")
        print(f"  time: goal <= {GOAL_TIME:.2f} x {'met' if t <= GOAL_TIME else 'MISSED'}")
        print(f"  peak resident memory: goal <= {GOAL_MEMORY:.2f} x {'met' if m <= GOAL_MEMORY else 'MISSED'}")
        return 0 if t <= GOAL_TIME and m <= GOAL_MEMORY else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
