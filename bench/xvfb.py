"""What the start-up benchmarks share: their private X server, their arguments, the floor program and
the screen watcher."""
import argparse
import os
import shutil
import subprocess


def start_xvfb():
    """Starts Xvfb on a display it picks itself; returns the process and the display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        # -noreset: the server would otherwise reset whenever its last client leaves, between one
        # run and the next, and refuse the next watcher's connection while it does.
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def board_args(rounds):
    """The build folder, rounds and cores of a start-up benchmark: (root, args, the program, taskset prefix)."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(root, "build", "release"))
    parser.add_argument("--rounds", type=int, default=rounds)
    parser.add_argument("--cpus", default="")
    args = parser.parse_args()
    built = os.path.join(args.build, "zolk32", "zolk32")
    if not os.access(built, os.X_OK):
        raise SystemExit(f"no program at {built}")
    return root, args, built, ["taskset", "-c", args.cpus] if args.cpus else []


def compiler():
    return shutil.which("cc") or shutil.which("gcc")


def build_c(root, work, name, packages):
    """bench/NAME.c built into WORK against the pkg-config PACKAGES, or None when there is no
    compiler or no development files for them."""
    cc = compiler()
    if not cc:
        return None
    try:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs"] + packages, check=True,
                               capture_output=True, text=True).stdout.split()
        out = os.path.join(work, name)
        subprocess.run([cc, "-O2", "-o", out, os.path.join(root, "bench", name + ".c")] + flags, check=True)
        return out
    except (OSError, subprocess.CalledProcessError):
        return None


def build_floor(root, work):
    """The floor program (a bare SDL and OpenGL window, one frame), or None when there is no
    compiler or no SDL/GL development files."""
    return build_c(root, work, "board_floor", ["sdl2", "gl"])


def build_watcher(root, work):
    """The screen watcher (bench/screen_watch.c), or None when there is no compiler or no X11
    development files."""
    return build_c(root, work, "screen_watch", ["x11", "xext"])
