"""Start-up of zolk32 to the first presented frame of its board window, and its resident memory.

Runs `zolk32 --quit-after-first-frame` on the bundled sample under a private Xvfb (SDL's x11
driver) a number of times: each run starts the program, builds the board, paints and presents
the main window once, and ends. Printed per run: the wall time from the start of the process to
its end (an upper bound of the start-up: it includes shutting down) and the peak resident memory.
Beside it, the toolkit's demo opening one window of the same size and ending, interleaved run by
run: what the platform (SDL, Mesa) costs before the board does anything. Goals: under 300 ms and
under 60 MiB.

    python3 bench/board_start.py [BUILD_DIR] [--rounds N]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from xvfb import start_xvfb

GOAL_MS = 300.0
GOAL_MIB = 60.0


def run_once(argv, env):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = (time.perf_counter() - start) * 1000.0
    proc.returncode = os.waitstatus_to_exitcode(status)
    # Processor time beside the wall clock: on a loaded machine only the former compares.
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    return elapsed, usage.ru_maxrss / 1024.0, proc.returncode, cpu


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
        times, sizes, cpus, base_times, base_sizes, base_cpus = [], [], [], [], [], []
        for _ in range(args.rounds):
            ms, mib, code, cpu = run_once([program, "--quit-after-first-frame", sample], env)
            if code != 0:
                raise SystemExit(f"zolk32 ended with {code}; see {os.path.dirname(program)}/zolk32.log")
            times.append(ms)
            sizes.append(mib)
            cpus.append(cpu)
            if os.access(demo, os.X_OK):
                ms, mib, code, cpu = run_once(base, env)
                if code == 0:
                    base_times.append(ms)
                    base_sizes.append(mib)
                    base_cpus.append(cpu)
        log = open(os.path.join(os.path.dirname(program), "zolk32.log"), errors="replace").read()
        if "platform: SDL x11, " not in log:
            raise SystemExit("the x11 driver was not the one in use")
        t, m = statistics.median(times), statistics.median(sizes)
        print(f"board start to first frame and exit: median {t:.0f} ms (min {min(times):.0f}, "
              f"max {max(times):.0f}) over {args.rounds} runs; goal < {GOAL_MS:.0f} ms")
        print(f"processor time (user + system): median {statistics.median(cpus):.0f} ms")
        print(f"peak resident memory: median {m:.1f} MiB (max {max(sizes):.1f}); goal < {GOAL_MIB:.0f} MiB")
        if base_times:
            print(f"the toolkit alone (gwdemo, one window of the same size): median "
                  f"{statistics.median(base_times):.0f} ms ({statistics.median(base_cpus):.0f} ms of processor), "
                  f"{statistics.median(base_sizes):.1f} MiB")
        return 0 if t < GOAL_MS and m < GOAL_MIB else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
