"""Timing shared by the peer scripts of the benchmarks."""
import time


def best(fn, runs):
    """The best of `runs` calls of fn, in milliseconds."""
    t = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        t.append(time.perf_counter() - t0)
    return min(t) * 1000.0
