"""Start-up of zolk32 to the first presented frame of its board window, and its resident memory.

Runs `zolk32 --quit-after-first-frame` on the bundled sample under a private Xvfb (SDL's x11
driver) a number of times: each run starts the program, builds the board, paints and presents
the main window, opens the sample and ends. The program stamps on standard error the moment its
main window's first frame reached the screen (the monotonic clock), with its processor time and
peak memory until then; printed per run are that time from the start of the process, and the
whole run to its end (start, sample, shutting down) with its peak resident memory.

Beside it, interleaved run by run: the toolkit's demo opening one window of the same size and
ending, and the floor (bench/board_floor.c, compiled here with the system's compiler): SDL and
Mesa alone making one window with one GL context and presenting one frame, with nothing of
ours. With Mesa's llvmpipe the floor already loads LLVM; zolk32 is reported against it as a
ratio. Goals: under 300 ms and under 60 MiB.

    python3 bench/board_start.py [BUILD_DIR] [--rounds N]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from xvfb import start_xvfb

GOAL_MS = 300.0
GOAL_MIB = 60.0
STAMP = re.compile(r"first frame: monotonic (\d+)\.(\d{9}) s, processor ([\d.]+) ms, peak (\d+) KiB")


class Runs:
    def __init__(self):
        self.first, self.first_cpu, self.first_mib, self.total, self.cpu, self.mib = [], [], [], [], [], []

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
        if stamp:
            at_ns = int(stamp.group(1)) * 1_000_000_000 + int(stamp.group(2))
            self.first.append((at_ns - start_ns) / 1e6)
            self.first_cpu.append(float(stamp.group(3)))
            self.first_mib.append(int(stamp.group(4)) / 1024.0)
        return os.waitstatus_to_exitcode(status)

    def line(self):
        med = statistics.median
        text = ""
        if self.first:
            text = (f"first frame {med(self.first):.0f} ms (min {min(self.first):.0f}), processor "
                    f"{med(self.first_cpu):.0f} ms, peak {med(self.first_mib):.1f} MiB; ")
        return (text + f"whole run {med(self.total):.0f} ms, processor {med(self.cpu):.0f} ms, "
                f"peak {med(self.mib):.1f} MiB")


def build_floor(root, work):
    """The floor program, or None when there is no compiler or no SDL/GL development files."""
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        return None
    try:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "sdl2", "gl"], check=True,
                               capture_output=True, text=True).stdout.split()
        out = os.path.join(work, "board_floor")
        subprocess.run([cc, "-O2", "-o", out, os.path.join(root, "bench", "board_floor.c")] + flags, check=True)
        return out
    except (OSError, subprocess.CalledProcessError):
        return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(root, "build", "release"))
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    built = os.path.join(args.build, "zolk32", "zolk32")
    if not os.access(built, os.X_OK):
        raise SystemExit(f"no program at {built}")
    sample = os.path.join(root, "samples", "starfield.fits")
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(work, "run"))
        program = os.path.join(work, "program", "zolk32")
        os.makedirs(os.path.dirname(program))
        shutil.copy(built, program)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11",
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        # The toolkit alone opening one window and ending: what the platform (SDL, Mesa) costs.
        demo = os.path.join(args.build, "tools", "gwdemo")
        base = [demo, "--log", os.path.join(work, "gwdemo.log"), "--open", "860x698", "--quit-after", "1"]
        floor = build_floor(root, work)
        ours, demo_runs, floor_runs = Runs(), Runs(), Runs()
        for _ in range(args.rounds):
            code = ours.add([program, "--quit-after-first-frame", sample], env)
            if code != 0:
                raise SystemExit(f"zolk32 ended with {code}; see {os.path.dirname(program)}/zolk32.log")
            if os.access(demo, os.X_OK):
                demo_runs.add(base, env)
            if floor:
                floor_runs.add([floor], env)
        log = open(os.path.join(os.path.dirname(program), "zolk32.log"), errors="replace").read()
        if "platform: SDL x11, " not in log:
            raise SystemExit("the x11 driver was not the one in use")
        if not ours.first:
            raise SystemExit("zolk32 did not stamp its first frame")
        print(f"machine load (1, 5, 15 min): {' '.join(open('/proc/loadavg').read().split()[:3])}")
        print(f"zolk32 ({args.rounds} runs): {ours.line()}")
        if demo_runs.total:
            print(f"the toolkit alone (gwdemo, one window of the same size): {demo_runs.line()}")
        t, m = statistics.median(ours.first), statistics.median(ours.first_mib)
        if floor_runs.first:
            print(f"floor (SDL and Mesa alone, one window, one frame): {floor_runs.line()}")
            med = statistics.median
            print(f"zolk32 / floor at the first frame: {t / med(floor_runs.first):.2f} x the time, "
                  f"{med(ours.first_cpu) / med(floor_runs.first_cpu):.2f} x the processor time, "
                  f"{m / med(floor_runs.first_mib):.2f} x the peak memory")
        print(f"goals: first frame < {GOAL_MS:.0f} ms (median {t:.0f}), peak memory < {GOAL_MIB:.0f} MiB "
              f"(median {statistics.median(ours.mib):.1f} for the whole run)")
        return 0 if t < GOAL_MS and statistics.median(ours.mib) < GOAL_MIB else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
