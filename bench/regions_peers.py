#!/usr/bin/python3
"""numpy beside bench_regions' statistics: np.sort and np.histogram of 8 Mi normal samples
(mean 1000, sigma 50), with as many bins as the square-root rule gives. Prints one line per
case: name, milliseconds (best of the runs)."""

import numpy as np
from peer_timing import best

N = 2048 * 4096
rng = np.random.default_rng(5)
x = rng.normal(1000.0, 50.0, N)


def sort_and_histogram():
    s = np.sort(x)
    np.histogram(s, bins=int(np.sqrt(N)) + 1, range=(s[0], s[-1]))


print("numpy/sort/8Mi %.1f ms" % best(lambda: np.sort(x), 3))
print("numpy/sort+histogram/8Mi %.1f ms" % best(sort_and_histogram, 3))
print("numpy/sort+histogram+moments/8Mi %.1f ms" % best(lambda: (sort_and_histogram(), x.mean(), x.std(ddof=1),
                                                              np.mean((x - x.mean()) ** 3)), 3))
