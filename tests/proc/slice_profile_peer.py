# Peer of the profile sampler: positions stepped in float32 from each trace point, truncated
# toward zero, sampled with scipy's map_coordinates at those integer positions, averaged by numpy.
# Usage: slice_profile_peer.py DIR WIDTH HEIGHT; DIR holds image.f64 and cases.txt.
import sys

import numpy as np
from scipy.ndimage import map_coordinates

folder, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
img = np.fromfile(folder + "/image.f64", dtype=np.float64).reshape(h, w)
EXCLUDED = -1.7976931348623157e308


def positions(p, step, n, sign):
    # Accumulated one step at a time in float32, as the sampler does.
    out = []
    cur = p.copy()
    for _ in range(n):
        cur = (cur + np.float32(sign) * step).astype(np.float32)
        out.append(cur.copy())
    return out


def sample(points):
    pts = np.array(points, dtype=np.float32).reshape(-1, 2)
    t = np.trunc(pts).astype(np.float64)
    inside = (t[:, 0] >= 0) & (t[:, 0] < w) & (t[:, 1] >= 0) & (t[:, 1] < h)
    vals = np.zeros(len(pts))
    if inside.any():
        vals[inside] = map_coordinates(img, [t[inside, 1], t[inside, 0]], order=0, mode="nearest")
    return inside, vals


for line in open(folder + "/cases.txt"):
    f = line.split()
    step = np.array([float(f[0]), float(f[1])], dtype=np.float32)
    fwd, bwd = int(f[2]), int(f[3])
    trace = np.array([float(x) for x in f[4:]], dtype=np.float32).reshape(-1, 2)
    out = []
    for p in trace:
        ok, v = sample([p])
        if not ok[0] or v[0] == EXCLUDED:
            continue
        around = positions(p, step, max(fwd - 1, 0), 1) + positions(p, step, bwd, -1)
        total, count = v[0], 0
        if around:
            oks, vs = sample(around)
            keep = oks & (vs != EXCLUDED)
            total += vs[keep].sum()
            count = int(keep.sum())
        out.append(total / (count + 1) if count else v[0])
    print(" ".join("%.17g" % x for x in out))
