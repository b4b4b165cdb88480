#!/usr/bin/env python3
"""Runs every reader over every file of the given folders (each file at most --max-bytes) and
checks that each run refuses or finishes within the budget of processor time, wall time and
peak memory. One run is one process: zprobe read FILE --format READER, with a private
temporary folder; its resource use comes from wait4.

usage: readers_budget.py ZPROBE DIR... [--seconds 2] [--rss-mib 256] [--max-bytes 1048576]
                         [--jobs N] [--wall]

Processor time (user + system) and peak memory are checked always; wall time only with
--wall (a loaded machine stretches it). Prints a summary and one line per failure; the exit
status is 1 when any run failed."""
import argparse
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

READERS = ["FITS", "BMP", "JPEG", "Text", "DSV", "Binary", "Vectors [Binary]"]
# A run that has not ended by then is killed and counted as a failure.
HARD_STOP_SECONDS = 120


def files_in(dirs, max_bytes):
    out, skipped = [], 0
    for d in dirs:
        for root, _, names in os.walk(d):
            for n in sorted(names):
                p = os.path.join(root, n)
                if not os.path.isfile(p):
                    continue
                if os.path.getsize(p) > max_bytes:
                    skipped += 1
                    continue
                out.append(p)
    return out, skipped


def run_one(zprobe, path, reader):
    tmp = tempfile.mkdtemp(prefix="zolk-budget-")
    env = dict(os.environ, TMPDIR=tmp, ZPROBE_LOG=os.devnull)
    start = time.monotonic()
    proc = subprocess.Popen([zprobe, "read", path, "--format", reader], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=env)
    killed = False
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > HARD_STOP_SECONDS:
            proc.send_signal(signal.SIGKILL)
            killed = True
            pid, status, usage = os.wait4(proc.pid, 0)
            break
        time.sleep(0.005)
    wall = time.monotonic() - start
    proc.returncode = 0  # reaped here: keep Popen from waiting again
    shutil.rmtree(tmp, ignore_errors=True)
    cpu = usage.ru_utime + usage.ru_stime
    crashed = os.WIFSIGNALED(status) or killed
    return {"file": path, "reader": reader, "cpu": cpu, "wall": wall, "rss_kib": usage.ru_maxrss,
            "crashed": crashed, "status": status}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("zprobe")
    ap.add_argument("dirs", nargs="+")
    ap.add_argument("--seconds", type=float, default=2.0)
    ap.add_argument("--rss-mib", type=float, default=256.0)
    ap.add_argument("--max-bytes", type=int, default=1 << 20)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--wall", action="store_true", help="check wall time too")
    a = ap.parse_args()

    files, skipped = files_in(a.dirs, a.max_bytes)
    runs = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(run_one, a.zprobe, f, r) for f in files for r in READERS]
        for fu in concurrent.futures.as_completed(futures):
            runs.append(fu.result())

    def over(r):
        why = []
        if r["crashed"]:
            why.append("ended by signal %d" % (os.WTERMSIG(r["status"]) if os.WIFSIGNALED(r["status"]) else 9))
        if r["cpu"] > a.seconds:
            why.append("processor %.2f s" % r["cpu"])
        if a.wall and r["wall"] > a.seconds:
            why.append("wall %.2f s" % r["wall"])
        if r["rss_kib"] > a.rss_mib * 1024:
            why.append("peak %.1f MiB" % (r["rss_kib"] / 1024))
        return why

    failures = [(r, over(r)) for r in runs if over(r)]
    top = lambda key: max(runs, key=lambda r: r[key]) if runs else None
    print("files=%d (over %d bytes skipped: %d) readers=%d runs=%d" % (len(files), a.max_bytes, skipped,
                                                                          len(READERS), len(runs)))
    for key, unit, scale in (("cpu", "s", 1), ("wall", "s", 1), ("rss_kib", "MiB", 1 / 1024)):
        r = top(key)
        if r:
            print("max %s=%.2f %s (%s, %s)" % (key if key != "rss_kib" else "rss", r[key] * scale, unit, r["reader"],
                                               r["file"]))
    print("failures=%d (budget %.1f s processor%s, %.0f MiB peak)" % (len(failures), a.seconds,
                                                                       " and wall" if a.wall else "", a.rss_mib))
    for r, why in sorted(failures, key=lambda x: (x[0]["file"], x[0]["reader"])):
        print("FAIL %s [%s]: %s" % (r["file"], r["reader"], ", ".join(why)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
