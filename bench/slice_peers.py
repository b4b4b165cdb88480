#!/usr/bin/python3
"""numpy and scipy beside bench_slice_update: the profile of a 4000-pixel line at 30 degrees with
a band of 9 (positions across the line, truncated, sampled by map_coordinates, averaged across
the band), also from a copy of the line's rectangle; the average of a 2000 x 2000 box as np.sort
and np.histogram with the bin width of the square-root rule. Serves case names through
peer_timing.serve."""

import math

import numpy as np
from peer_timing import serve
from scipy.ndimage import map_coordinates

SIDE = 8192
LINE = 4000
y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
img = 1000.0 + (((x * np.uint64(73856093)) ^ (y * np.uint64(19349663))) & np.uint64(0xFFFFFF)).astype(np.float64) * 1e-3
del x, y

a = math.pi / 6
i = np.arange(LINE, dtype=np.float64)
trace = np.stack([(i * math.cos(a)).astype(np.float32) + np.float32(1000),
                  (i * math.sin(a)).astype(np.float32) + np.float32(1500)], axis=1)
step = np.array([-math.sin(a), math.cos(a)], dtype=np.float32)
k = np.arange(-4, 5, dtype=np.float32)
end = trace[-1]
x0, y0 = 1000 - 8, 1500 - 8
x1, y1 = int(end[0]) + 8, int(end[1]) + 8


def sample(src, ox, oy):
    pos = trace[:, None, :] + k[None, :, None] * step[None, None, :]
    t = np.trunc(pos)
    v = map_coordinates(src, [t[..., 1].ravel() - oy, t[..., 0].ravel() - ox], order=0, mode="nearest")
    return v.reshape(LINE, 9).mean(axis=1)


def profile():
    sample(img, 0, 0)


def profile_copy():
    sample(img[y0:y1, x0:x1].copy(), x0, y0)


def average():
    s = np.sort(img[2500:4500, 3000:5000].ravel())
    rng = s[-1] - s[0]
    width = min(math.floor(rng / math.sqrt(s.size)), 0.2 * rng) or rng / s.size
    np.histogram(s, bins=int(math.ceil(rng / width)) + 1, range=(s[0], s[0] + width * (int(math.ceil(rng / width)) + 1)))


serve({'profile': profile, 'profile+copy': profile_copy, 'average': average})
