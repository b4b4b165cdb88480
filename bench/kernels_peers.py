#!/usr/bin/python3
"""scipy.ndimage beside bench_kernels: the same 2048 x 2048 block of doubles, the same
geometries (scale 2; 30 degrees about the centre) and a 3x3 correlation. Single-threaded by
nature. Prints one line per case: name, milliseconds (best of the runs)."""
import math

import numpy as np
import scipy.ndimage as ndi
from peer_timing import best

SIDE = 2048
rng = np.random.default_rng(1)
img = rng.random((SIDE, SIDE)) * 1000.0


def coords_scale2():
    w = h = 2 * SIDE
    u = (np.arange(w) + 0.5) * 0.5 - 0.5
    v = (np.arange(h) + 0.5) * 0.5 - 0.5
    vv, uu = np.meshgrid(v, u, indexing='ij')
    return np.array([vv, uu])


def coords_rot30():
    c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
    w = h = math.ceil(c * SIDE + s * SIDE - 1e-7)
    X = np.arange(w) + 0.5 - w * 0.5
    Y = np.arange(h) + 0.5 - h * 0.5
    yy, xx = np.meshgrid(Y, X, indexing='ij')
    return np.array([SIDE * 0.5 + s * xx + c * yy - 0.5, SIDE * 0.5 + c * xx - s * yy - 0.5])


print('%-48s %12s' % ('scipy.ndimage (single thread)', 'ms'))
for gname, make in (('scale2', coords_scale2), ('rot30', coords_rot30)):
    co = make()
    for order in (0, 1, 3):
        ms = best(lambda: ndi.map_coordinates(img, co, order=order, prefilter=False), 1 if order == 3 else 2)
        print('%-48s %12.1f' % ('scipy/map_coordinates/order%d/%s' % (order, gname), ms))
k = np.array([[0, -1, 0], [-1, 5, -1], [0, -1, 0]], dtype=np.float64)
print('%-48s %12.1f' % ('scipy/correlate/3x3', best(lambda: ndi.correlate(img, k), 3)))
