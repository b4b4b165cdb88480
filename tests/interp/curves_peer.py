#!/usr/bin/python3
"""Interpolator vertex streams against numpy and scipy (curves_peer_test.cpp). For each stream the
positions are rebuilt from the offset h and the float sub-step s, and the values come from the
peers: scipy CubicHermiteSpline with central-difference slopes (Catmull-Rom, also the closing and
tail pieces), numpy polyfit/polyval (cubic through four samples, five-sample parabola), scipy
BSpline of degree 2 on uniform knots, and the cubic and square spline formulas evaluated in
float64. Argument: the stream file."""
import sys
import numpy as np
from scipy.interpolate import BSpline, CubicHermiteSpline

f32 = np.float32


def steps(base, frm, to, closed, s):
    """(x as drawn, x exact, t) for t = frm + s, frm + 2s, ... in float32 while t < to (<= when closed)."""
    out, j = [], 1
    while True:
        t = f32(frm) + f32(j) * f32(s)
        if not (t <= f32(to) if closed else t < f32(to)):
            return out
        x = base + float(t)
        out.append((float(f32(x)), x, float(t)))
        j += 1


def knot(V, x, y):
    V.append((float(f32(x)), float(y)))


def hermite_piece(p0, p1, p2, p3):
    """Catmull-Rom from p1 to p2 over t in [0, 1]."""
    return CubicHermiteSpline([0.0, 1.0], [p1, p2], [(p2 - p0) / 2.0, (p3 - p1) / 2.0])


def linear(y, h, s, tail):
    n = len(y)
    V = []
    knot(V, 0.0, y[0])
    knot(V, h, y[0])
    for k in range(1, n):
        knot(V, h + k, y[k])
    if tail:
        knot(V, h + n, y[-1])
    return V


def square(y, h, s, tail):
    n = len(y)
    if n < 3:
        return linear(y, h, s, tail)
    V = []
    knot(V, 0.0, y[0])
    knot(V, h, y[0])
    a = (y[0] - 2 * y[1] + y[2]) / 4
    for xd, _, t in steps(h, 0.0, 1.0, True, s):
        V.append((xd, a * t**3 + (1 - t) * y[0] + (y[1] - a) * t))
    for k in range(1, n - 1):
        knot(V, h + k, y[k])
        a = (y[k - 1] - 2 * y[k] + y[k + 1]) / 4
        for xd, _, t in steps(h + k, 0.0, 1.0, k < n - 2, s):
            u = 1 - t
            V.append((xd, y[k + 1] * t + a * u**3 + (y[k] - a) * u))
    knot(V, h + n - 1, y[-1])
    if tail:
        for xd, _, t in steps(h + n - 1, 0.0, 1.0, False, s):
            V.append((xd, 0.5 * t * (t - 1) * (y[-2] - y[-1]) + y[-1]))
        knot(V, h + n, y[-1])
    return V


def four_point(vals, h, s, tail, segment):
    """Knots, the segments between them valued by segment(k, t, x exact), the Hermite tail."""
    n = len(vals)
    V = []
    for k in range(n - 1):
        knot(V, h + k, vals[k])
        for xd, xe, t in steps(h + k, 0.0, 1.0, False, s):
            V.append((xd, segment(k, t, xe)))
    knot(V, h + n - 1, vals[-1])
    if tail:
        hermite_tail(V, vals, h, s)
    return V


def hermite_tail(V, vals, h, s):
    """One interval past the last sample, the last value repeated twice."""
    n = len(vals)
    piece = hermite_piece(vals[-2], vals[-1], vals[-1], vals[-1])
    for xd, _, t in steps(h + n - 1, 0.0, 1.0, False, s):
        V.append((xd, float(piece(t))))
    knot(V, h + n, vals[-1])


def clamped(vals, k):
    return vals[min(max(k, 0), len(vals) - 1)]


def catmull_rom(vals, h):
    ext = np.concatenate([[vals[0]], vals, [vals[-1]]])
    return CubicHermiteSpline(h + np.arange(len(vals)), vals, (ext[2:] - ext[:-2]) / 2.0)


def hermite(y, h, s, tail):
    sp = catmull_rom(y, h)
    return four_point(y, h, s, tail, lambda k, t, xe: float(sp(xe)))


def cubic(y, h, s, tail):
    def seg(k, t, xe):
        p0, p1, p2, p3 = (clamped(y, k + i) for i in (-1, 0, 1, 2))
        A = 9 * p0 - 15 * p1 + 3 * (p2 + p3)
        B = 18 * (p1 - p2) + 6 * (p3 - p0)
        return (1 - t) * p1 + t * p2 + t * (t - 1) * (A + B * t) / 24
    return four_point(y, h, s, tail, seg)


def lagrange(y, h, s, tail):
    def seg(k, t, xe):
        p = [clamped(y, k + i) for i in (-1, 0, 1, 2)]
        return float(np.polyval(np.polyfit([-1.0, 0.0, 1.0, 2.0], p, 3), t))
    return four_point(y, h, s, tail, seg)


def bspline(y, h, s, tail):
    n = len(y)
    if n < 4:
        return square(y, h, s, tail)
    bs = BSpline(h + np.arange(n + 3) - 1.5, np.asarray(y), 2)
    V = []
    knot(V, h, y[0])
    knot(V, h + 0.5, bs(h + 0.5))
    for xd, xe, _ in steps(h + 1, -0.5, 0.0, False, s):
        V.append((xd, float(bs(xe))))
    for j in range(n - 3):
        knot(V, h + j + 1, bs(h + j + 1))
        for xd, xe, _ in steps(h + j + 1, 0.0, 1.5 if j == n - 4 else 1.0, False, s):
            V.append((xd, float(bs(xe))))
    close = hermite_piece(float(bs(h + n - 2)), y[-2], y[-1], y[-1])
    knot(V, h + n - 1.5, close(0.5))
    for xd, _, t in steps(h + n - 2, 0.5, 1.0, False, s):
        V.append((xd, float(close(t))))
    knot(V, h + n - 1, y[-1])
    if tail:
        hermite_tail(V, y, h, s)
    return V


def lsq(y, h, s, tail):
    n = len(y)
    if n < 5:
        return bspline(y, h, s, tail)
    xs = np.arange(-2.0, 3.0)
    z = np.empty(n)
    for k in range(2, n - 2):
        z[k] = np.polyval(np.polyfit(xs, y[k - 2:k + 3], 2), 0.0)
    first = np.polyfit(xs, y[0:5], 2)
    z[0] = np.polyval(first, -2.0)
    z[1] = np.polyval(first, -1.0)
    # The last two samples have no full window: they repeat the last smoothed value.
    z[n - 2] = z[n - 1] = z[n - 3]
    sp = catmull_rom(z, h)
    return four_point(z, h, s, tail, lambda k, t, xe: float(sp(xe)))


def expected(name, y, h, s, tail):
    if name in ("hermite", "cubic", "lagrange") and len(y) < 4:
        name = "square"
    return {"square": square, "hermite": hermite, "cubic": cubic, "lagrange": lagrange,
            "bspline": bspline, "lsq": lsq}[name](y, h, s, tail)


def main():
    fails, count = [], 0
    lines = open(sys.argv[1]).read().split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].startswith("case "):
            i += 1
            continue
        _, name, h, s, tail = lines[i].split()
        h, s, tail = float(h), float(s), tail == "1"
        y = np.array([float(v) for v in lines[i + 1].split()[1:]], dtype=np.float32).astype(np.float64)
        got = []
        i += 2
        while lines[i] != "end":
            _, gx, gy = lines[i].split()
            got.append((float(gx), float(gy)))
            i += 1
        count += 1
        want = expected(name, y, h, s, tail)
        label = f"{name} n={len(y)} h={h} s={s} tail={tail}"
        if len(got) != len(want):
            fails.append(f"{label}: {len(got)} vertices, want {len(want)}")
            continue
        scale = max(1.0, float(np.max(np.abs(y))))
        for j, ((gx, gy), (wx, wy)) in enumerate(zip(got, want)):
            if abs(gx - wx) > 1e-6 * max(1.0, abs(wx)) or abs(gy - wy) > 2e-6 * scale:
                fails.append(f"{label}: vertex {j} ({gx}, {gy}), want ({wx}, {wy})")
                break
    for f in fails[:20]:
        print(f)
    print(f"checked {count} streams, {len(fails)} failed")
    sys.exit(1 if fails or count == 0 else 0)


main()
