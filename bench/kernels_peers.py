#!/usr/bin/python3
"""scipy.ndimage beside bench_kernels, called as a user would: zoom by 2 with pixel-centred
grids, affine_transform about the centres for 30 degrees, correlate with a 3x3 kernel. The
image is the benchmark's own (raw doubles, path and side on the command line); single-threaded
by nature. Each case writes into an output array made once, before the timing, as the
program's side writes into its output image made once: a fresh array on every call would time
the allocation and the first touch of its pages too. Serves case names through
peer_timing.serve."""
import math
import sys

import numpy as np
import scipy.ndimage as ndi
from peer_timing import serve

path, side = sys.argv[1], int(sys.argv[2])
img = np.fromfile(path).reshape(side, side)

c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
w = h = math.ceil(c * side + s * side - 1e-7)
# Output (row, col) to input (row, col) about the centres, sample centres at whole numbers.
matrix = np.array([[c, s], [-s, c]])
offset = np.array([side / 2 - 0.5 + s * (0.5 - w / 2) + c * (0.5 - h / 2),
                   side / 2 - 0.5 + c * (0.5 - w / 2) - s * (0.5 - h / 2)])
kernels = {name: np.array(k, dtype=np.float64).reshape(3, 3) for name, k in (
    ('Contrast5+', [0, -1, 0, -1, 5, -1, 0, -1, 0]),
    ('Blur', [1 / 9.0] * 9),
    ('Edge8', [2, 2, 2, 2, -16, 2, 2, 2, 2]),
)}

# The output arrays, one per shape, touched once here: every case writes all of its output.
zoomed = np.zeros((2 * side, 2 * side))
rotated = np.zeros((h, w))
correlated = np.zeros((side, side))

cases = {}
for order in (0, 1, 3):
    cases['zoom%d' % order] = (lambda o: lambda: ndi.zoom(img, 2, output=zoomed, order=o, prefilter=False,
                                                          grid_mode=True, mode='nearest'))(order)
    cases['rot%d' % order] = (lambda o: lambda: ndi.affine_transform(img, matrix, offset, output_shape=(h, w),
                                                                     output=rotated, order=o,
                                                                     prefilter=False))(order)
for name, k in kernels.items():
    cases['correlate/' + name] = (lambda k: lambda: ndi.correlate(img, k, output=correlated))(k)
serve(cases)
