#!/usr/bin/python3
"""The slice statistics computed independently with numpy and scipy.stats from the same samples
(slice_stat_test.cpp). Argument: the manifest of cases the test wrote."""
import ctypes
import sys
import numpy as np
import scipy.stats

# L is the C library's single-precision log10, as in the program.
libm = ctypes.CDLL('libm.so.6')
libm.log10f.restype = ctypes.c_float
libm.log10f.argtypes = [ctypes.c_float]

BIAS = [1.25331, 1.12838, 1.0854, 1.06385, 1.05094, 1.04235, 1.03624, 1.03166, 1.02811, 1.02527,
        1.02296, 1.02103, 1.0194, 1.018, 1.01679, 1.01574, 1.01481, 1.01398]

def f(n):
    if n <= 19:
        return float(np.float32(BIAS[n - 2]))
    return float(np.float32(1 + (0.28125 / n + 0.25) / n))

def rule_width(rule, rng, n):
    L = libm.log10f(n)
    if rule == 0:
        return rng / (3.33 * L + 1) if n <= 100 else rng / (5 * L)
    if rule == 1:
        return rng / (7 * L + 3) if n <= 100 else rng / (25 * L)
    if rule == 2:
        return rng * np.sqrt(1 / n)
    if rule == 3:
        return 5 * rng / n if n <= 200 else 0.25 * rng * (0.75 * (n - 1) ** 2) ** -0.2
    if rule == 4:
        return 64 * rng / n
    if rule == 5:
        return 32 * rng / n
    return 0.01 * rng

def gauss(skew, kurt, se_s, se_k):
    s, k = abs(float(np.float32(skew))), abs(float(np.float32(kurt)))
    if s >= 1 or k >= 1:
        return 0
    tiny = float(np.finfo(np.float32).tiny)
    if s > tiny and k > tiny:
        p = se_s / s + se_k / k
        r = 50 * p if (k >= 0.35 or s >= 0.35) else 100 * p
        return 100 if r >= 100 else int(r)
    t = 3 * se_s
    return 10 if (k >= t and s >= t) else 50 if (k >= t or s >= t) else 100

for line in open(sys.argv[1]):
    tok = line.split()
    case, W, H, ox, oy, rule, factor, hist, excl = int(tok[0]), int(tok[1]), int(tok[2]), int(tok[3]), int(tok[4]), int(tok[5]), float(tok[6]), int(tok[7]), int(tok[8])
    exclv = float(tok[9])
    block = np.fromfile(tok[10], dtype='<f8').reshape(H, W)
    rects = np.fromfile(tok[11], dtype='<i4').reshape(-1, 4)
    bgr = np.fromfile(tok[12], dtype='<i4').reshape(-1, 4)

    def clip(r):
        l, t, rr, b = int(r[0]) - ox, int(r[1]) - oy, int(r[2]) - ox, int(r[3]) - oy
        return max(l, 0), max(t, 0), min(rr, W), min(b, H)

    def take(rs):
        parts = [block[t:b, l:r].ravel() for l, t, r, b in map(clip, rs) if l < r and t < b]
        v = np.concatenate(parts) if parts else np.zeros(0)
        v = v[np.isfinite(v)]
        return v[v > exclv] if excl else v

    out = {}
    g = take(bgr)
    valid, bg, bgs = 0, 0.0, 0.0
    if len(g):
        m = len(g)
        mean1 = g.mean()
        sd = g.std(ddof=1) if m > 2 else np.sqrt(np.sum((g - mean1) ** 2))
        lo, hi = (mean1 - 2 * sd, mean1 + 4 * sd) if sd > 0 else (mean1, mean1)
        k = g[(g >= lo) & (g <= hi)]
        if len(k):
            valid, bg = 1, k.mean()
            if len(k) > 1:
                var = np.sum((k - bg) ** 2)
                if len(k) > 2:
                    var /= len(k) - 1
                if var > 0:
                    bgs = f(len(k)) * np.sqrt(var)
    out.update(bgValid=valid, background=bg, backgroundSigma=bgs)

    x = np.sort(take(rects))
    n = len(x)
    mn, mx, mean = x[0], x[-1], x.mean()
    c = x - mean
    m2, m3, m4 = np.mean(c ** 2), np.mean(c ** 3), np.mean(c ** 4)
    skew, kurt = m3 / m2 ** 1.5, m4 / m2 ** 2 - 3
    assert abs(skew - scipy.stats.skew(x)) <= 1e-9 * max(1, abs(skew))
    assert abs(kurt - scipy.stats.kurtosis(x)) <= 1e-9 * max(1, abs(kurt))
    se_s = np.sqrt(6 * (n - 1) / ((n + 1) * (n + 3)))
    se_k = np.sqrt(24 * n * (n - 2) * (n - 3) / ((n - 1) ** 2 * (n + 3) * (n + 5)))
    out.update(count=n, min=mn, max=mx, median=np.median(x), flux=x.sum(), mean=mean, m2=m2, m3=m3, m4=m4,
               dispersion=np.var(x, ddof=1), sigma=f(n) * np.std(x, ddof=1), skewness=skew, kurtosis=kurt,
               gauss=gauss(skew, kurt, se_s, se_k))

    rng = mx - mn
    h = rule_width(rule, rng, n)
    if factor > 0:
        h *= factor
    if h > 1:
        h = np.trunc(h)
    width = min(h, 0.2 * rng) if rng < n * h else 1.02 * rng / n
    nb = min(int(np.ceil(rng / width)) + 1, 0x4000000)
    edges = np.add.accumulate(np.concatenate([[mn], np.full(nb, width)]))
    counts, _ = np.histogram(x, bins=edges)
    used = int(np.searchsorted(np.cumsum(counts), n)) + 1
    counts = counts[:used]
    mode_bin = int(np.argmax(counts))
    mode = (mode_bin + 0.5) * width + mn
    thr = None
    if valid:
        t = bg + 2 * bgs
        thr = t if mn <= t < mx else None
    if thr is None:
        level = round(float(np.float32(np.float32(counts[mode_bin]) * np.float32(0.135335))))
        low = [i for i in range(mode_bin, used) if counts[i] <= level]
        j = low[0] if low and low[0] != mode_bin else mode_bin + (used - mode_bin - 1) // 3
        thr = (j + 0.5) * width + mn
        if thr >= mx:
            thr = j * width + mn
        if thr >= mx:
            thr = mean if j == 0 else (j - 0.5) * width + mn
    base = bg if valid else mode
    level = (base + mx) * 0.5
    if level >= mx:
        level = (mn + mx) * 0.5
    reach = n - int(np.searchsorted(x, level, side='left'))
    fwhm = float(np.float32(2) * np.sqrt(np.float32(reach) / np.float32(np.pi))) if reach else 0.0
    out.update(interval=width, bins=used, modeBin=mode_bin, mode=mode, threshold=thr, fwhm=fwhm,
               hist=','.join(str(int(v)) for v in counts))

    lvl = max(thr, exclv) if excl else thr
    bx0, by0, _, _ = clip(rects[0]) if len(rects) == 1 else clip([rects[:, 0].min(), rects[:, 1].min(), rects[:, 2].max(), rects[:, 3].max()])
    sw = sx = sy = sxx = syy = sxy = sxxx = syyy = 0.0
    for r in (rects if len(rects) > 1 else rects[:1]):
        l, t, rr, b = clip(r)
        if l >= rr or t >= b:
            continue
        v = block[t:b, l:rr]
        yy, xx = np.mgrid[t:b, l:rr]
        sel = (v > lvl) & np.isfinite(v)
        w = (v - lvl)[sel]
        X, Y = (xx - bx0)[sel].astype(float), (yy - by0)[sel].astype(float)
        sw += w.sum(); sx += (w * X).sum(); sy += (w * Y).sum(); sxx += (w * X * X).sum(); syy += (w * Y * Y).sum()
        sxy += (w * X * Y).sum(); sxxx += (w * X ** 3).sum(); syyy += (w * Y ** 3).sum()
    mxc, myc = sx / sw, sy / sw
    vx, vy = sxx / sw - mxc ** 2, syy / sw - myc ** 2
    xs, ys = (np.sqrt(vx) if vx > 0 else 0.0), (np.sqrt(vy) if vy > 0 else 0.0)
    out.update(xcen=mxc + bx0 + ox, ycen=myc + by0 + oy, xsigma=xs, ysigma=ys, xysigma=sxy / sw - mxc * myc,
               xskew=(sxxx / sw - 3 * mxc * sxx / sw + 2 * mxc ** 3) / xs ** 3 if xs else 0.0,
               yskew=(syyy / sw - 3 * myc * syy / sw + 2 * myc ** 3) / ys ** 3 if ys else 0.0)
    print('case=%d ' % case + ' '.join('%s=%s' % (k, repr(float(v)) if not isinstance(v, str) else v) for k, v in out.items()))
