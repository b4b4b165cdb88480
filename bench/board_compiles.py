"""What Mesa's software renderer (llvmpipe) has LLVM compile before zolk32's board is whole, beside
the floor's one frame (bench/board_floor.c), and the processor time LLVM takes for it.

Each distinct drawing state (shading, whether colours come per vertex or once for a primitive,
texturing, alpha test, ...) costs its own compiles at its first use, on the thread that draws:
a triangle set-up function (module `setup_variant_N`, the slowest to make), fragment functions
(`fs_variant_*`) and vertex functions (`draw_llvm_vs_variant*`). A counter preloaded into the
program (bench/board_compiles.c, compiled here with the system's compiler) reports each module
optimised and each function made, with when; what was done by the moment the screen showed the
program's window as it settled (the screen watcher of bench/board_start.py) is the start's.

    python3 bench/board_compiles.py [BUILD_DIR] [--rounds N] [--cpus LIST]

Reported per program: the set-up modules, the functions made, and the median over the rounds of
LLVM's processor time until the window showed. Counts are the same in every round; times are not.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from xvfb import board_args, build_floor, build_watcher, compiler, start_xvfb

EVENT = re.compile(r"^llvm: (passes|code) (\S*) ([\d.]+) ms at ([\d.]+)$")
WATCH = re.compile(r"screen: settled ([\d.]+) ms,.* spawned at monotonic ([\d.]+) s")


def build(cc, out, source, flags):
    subprocess.run([cc, "-O2", "-o", out, source] + flags, check=True)
    return out


def run(watcher, argv, env):
    """The events until the window showed: (kind, name, ms) in order; None when it never settled."""
    out = subprocess.run([watcher, "--"] + argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    shown = WATCH.search(out.stdout.decode(errors="replace"))
    if out.returncode != 0 or not shown:
        return None
    until = float(shown.group(2)) + float(shown.group(1)) / 1000.0
    events = []
    for line in out.stderr.decode(errors="replace").splitlines():
        m = EVENT.match(line)
        if m and float(m.group(4)) <= until:
            events.append((m.group(1), m.group(2), float(m.group(3))))
    return events


def summary(rounds):
    first = rounds[0]
    runs = [name for kind, name, _ in first if kind == "passes"]
    setups = sorted(set(name for name in runs if name.startswith("setup_variant")))
    functions = [name for kind, name, _ in first if kind == "code"]
    kinds = {}
    for name in functions:
        key = re.sub(r"_\d+$", "", name)
        kinds[key] = kinds.get(key, 0) + 1
    ms = statistics.median(sum(t for _, _, t in r) for r in rounds)
    same = all(len(r) == len(first) for r in rounds)
    detail = ", ".join(f"{k} {v}" for k, v in sorted(kinds.items()))
    return (f"set-up modules {len(setups)} ({len(runs)} optimisation runs), functions {len(functions)} ({detail}); "
            f"LLVM {ms:.1f} ms of processor"
            f"{'' if same else ' (counts differ between rounds)'}")


def main():
    root, args, built, pin = board_args(5)
    cc = compiler()
    if not cc:
        raise SystemExit("no C compiler for the counter")
    work = tempfile.mkdtemp()
    xvfb, display = start_xvfb()
    try:
        counter = build(cc, os.path.join(work, "counter.so"), os.path.join(root, "bench", "board_compiles.c"),
                        ["-shared", "-fPIC", "-ldl"])
        floor = build_floor(root, work)
        watcher = build_watcher(root, work)
        if not floor or not watcher:
            raise SystemExit("the floor or the screen watcher could not be built (SDL2, GL and X11 development files)")
        os.makedirs(os.path.join(work, "run"))
        program = os.path.join(work, "program", "zolk32")
        os.makedirs(os.path.dirname(program))
        shutil.copy(built, program)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", XDG_RUNTIME_DIR=os.path.join(work, "run"),
                   LD_PRELOAD=counter)
        ours, base = [], []
        for _ in range(args.rounds):
            for argv, into in ((pin + [program], ours), (pin + [floor, "--stay"], base)):
                events = run(watcher, argv, env)
                if events is None:
                    raise SystemExit(f"{os.path.basename(argv[len(pin)])}: the screen never settled")
                into.append(events)
        if not any(kind == "code" for kind, _, _ in base[0]):
            raise SystemExit("nothing compiled in the floor: not Mesa's llvmpipe, or the counter did not load")
        print(f"zolk32, start to the whole board: {summary(ours)}")
        print(f"floor, one window and one frame: {summary(base)}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
