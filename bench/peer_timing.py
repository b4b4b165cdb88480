"""Timing shared by the Python peers of the benchmarks: the benchmark program keeps the script
running and asks for one case at a time (bench/support/pairs.h), so that the peer's calls
interleave with ours."""
import sys
import time


def serve(cases):
    """Reads case names from stdin, one per line, and answers each with the milliseconds of one
    call of cases[name] (-1 for an unknown name). Nothing else goes to stdout."""
    for line in sys.stdin:
        fn = cases.get(line.strip())
        if fn is None:
            print(-1.0, flush=True)
            continue
        t0 = time.perf_counter()
        fn()
        print((time.perf_counter() - t0) * 1000.0, flush=True)
