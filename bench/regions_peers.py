#!/usr/bin/python3
"""numpy beside bench_regions' statistics: np.sort and np.histogram of 8 Mi normal samples
(mean 1000, sigma 50), with as many bins as the square-root rule gives, and the moments.
Serves case names through peer_timing.serve."""

import numpy as np
from peer_timing import serve

N = 2048 * 4096
rng = np.random.default_rng(5)
x = rng.normal(1000.0, 50.0, N)


def sort_and_histogram():
    s = np.sort(x)
    np.histogram(s, bins=int(np.sqrt(N)) + 1, range=(s[0], s[-1]))


def with_moments():
    sort_and_histogram()
    m = x.mean()
    x.std(ddof=1)
    np.mean((x - m) ** 3)


serve({'sort': lambda: np.sort(x), 'sort+histogram': sort_and_histogram, 'sort+histogram+moments': with_moments})
