"""Start-up of zolk32 to its whole board on the screen, against the floor, and its resident memory.

Runs `zolk32 --quit-after-board` (no file, as a user starts it) under a private Xvfb (SDL's x11
driver) a number of times. The program stamps on standard error, with the monotonic clock (which
this script reads too), its processor time and its peak resident memory until then, the first
present after which the board is whole and settled:
  - every shown window of the program, top-level or child, has painted itself whole at least once;
  - no shown window has a paint pending, neither a native paint message nor a redraw queued in the
    toolkit;
  - no window of any shown top-level window has painted since that top-level's last present (a
    present puts the top-level with all its children on the screen as they stand).
Then nothing of the start is left to paint: the stamp is the moment the user sees the board as it
stays. The program ends at the stamp. No file is opened: a file named on the command line opens
after the board is built, and the stamp would not wait for it.

Beside it, interleaved round by round: the toolkit's demo opening one window of the same size
and ending, and the floor (bench/board_floor.c, compiled here with the system's compiler): SDL
and Mesa alone making one window of the same size with one GL context of the same attributes and
presenting one frame, with nothing of ours. With Mesa's llvmpipe the floor already loads LLVM.
Reported: the medians of each side, and the median of the per-round ratios zolk32 / floor (both
ran moments apart, so the ratio holds up better than either time on a loaded machine). Goals:
the whole board within 1.3 x the floor's time and 1.35 x its peak resident memory.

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
import time

from xvfb import board_args, build_floor, start_xvfb

GOAL_TIME = 1.3
GOAL_MEMORY = 1.35
STAMP = re.compile(r"(?:board|floor): monotonic (\d+)\.(\d{9}) s, processor ([\d.]+) ms, peak (\d+) KiB")


class Runs:
    def __init__(self):
        self.board, self.board_cpu, self.board_mib, self.total, self.cpu, self.mib = [], [], [], [], [], []
        self.rounds = []  # per round: (time, processor, peak) at the stamp, or None without one

    def add(self, argv, env):
        start_ns = time.monotonic_ns()
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = proc.stderr.read().decode(errors="replace")
        _, status, usage = os.wait4(proc.pid, 0)
        proc.stderr.close()
        self.total.append((time.perf_counter() - start) * 1000.0)
        # Processor time beside the wall clock: on a loaded machine only the former compares.
        self.cpu.append((usage.ru_utime + usage.ru_stime) * 1000.0)
        self.mib.append(usage.ru_maxrss / 1024.0)
        stamp = STAMP.search(err)
        self.rounds.append(None)
        if stamp:
            at_ns = int(stamp.group(1)) * 1_000_000_000 + int(stamp.group(2))
            self.board.append((at_ns - start_ns) / 1e6)
            self.board_cpu.append(float(stamp.group(3)))
            self.board_mib.append(int(stamp.group(4)) / 1024.0)
            self.rounds[-1] = (self.board[-1], self.board_cpu[-1], self.board_mib[-1])
        return os.waitstatus_to_exitcode(status)

    def line(self, what):
        med = statistics.median
        text = ""
        if self.board:
            text = (f"{what} {med(self.board):.0f} ms (min {min(self.board):.0f}), processor "
                    f"{med(self.board_cpu):.0f} ms, peak {med(self.board_mib):.1f} MiB; ")
        return (text + f"whole run {med(self.total):.0f} ms, processor {med(self.cpu):.0f} ms, "
                f"peak {med(self.mib):.1f} MiB")


def ratios(ours, floor, what):
    """The median of the per-round ratios ours / floor (rounds where both stamped)."""
    return statistics.median(a[what] / b[what] for a, b in zip(ours.rounds, floor.rounds) if a and b)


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
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11",
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        ours_argv = pin + [program, "--quit-after-board"]
        # The toolkit alone opening one window and ending: what the platform (SDL, Mesa) costs.
        demo = os.path.join(args.build, "tools", "gwdemo")
        base = pin + [demo, "--log", os.path.join(work, "gwdemo.log"), "--open", "860x698", "--quit-after", "1"]
        floor = build_floor(root, work)
        ours, demo_runs, floor_runs = Runs(), Runs(), Runs()
        load_before = load()
        for _ in range(args.rounds):
            code = ours.add(ours_argv, env)
            if code != 0:
                raise SystemExit(f"zolk32 ended with {code}; see {os.path.dirname(program)}/zolk32.log")
            if os.access(demo, os.X_OK):
                demo_runs.add(base, env)
            if floor:
                floor_runs.add(pin + [floor], env)
        log = open(os.path.join(os.path.dirname(program), "zolk32.log"), errors="replace").read()
        if "platform: SDL x11, " not in log:
            raise SystemExit("the x11 driver was not the one in use")
        if len(ours.board) != args.rounds:
            raise SystemExit("zolk32 did not stamp its whole board in every run")
        print(f"machine load (1, 5, 15 min): before {load_before}, after {load()}")
        print(f"zolk32 ({args.rounds} runs): {ours.line('whole board')}")
        if demo_runs.total:
            print(f"the toolkit alone (gwdemo, one window of the same size): {demo_runs.line('first frame')}")
        if not floor_runs.board:
            print("no floor (no C compiler or no SDL/GL development files): no goal to check")
            return 0
        print(f"floor (SDL and Mesa alone, one window, one frame): {floor_runs.line('its frame')}")
        t = ratios(ours, floor_runs, 0)
        c = ratios(ours, floor_runs, 1)
        m = ratios(ours, floor_runs, 2)
        print(f"zolk32 / floor, median of the rounds: {t:.2f} x the time, {c:.2f} x the processor time, "
              f"{m:.2f} x the peak resident memory")
        print(f"goals: time <= {GOAL_TIME:.2f} x, peak resident memory <= {GOAL_MEMORY:.2f} x")
        return 0 if t <= GOAL_TIME and m <= GOAL_MEMORY else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
