#!/usr/bin/python3
"""Resampling against scipy.ndimage and numpy (kernels_peer_test.cpp): interior samples against
map_coordinates (orders 0, 1, 3, no prefilter) within 1e-12, x2 nearest against np.repeat, right
angles against np.rot90, flips against np.fliplr / np.flipud. Arguments: zprobe, scratch folder."""
import math, subprocess, sys
import numpy as np
import scipy.ndimage as ndi

zprobe, tmp = sys.argv[1], sys.argv[2]
fails = []
np.seterr(all='ignore')

rng = np.random.default_rng(11)
H, W = 29, 37
img = rng.random((H, W)) * 4.0 - 1.0
# Samples no image should break the kernels: not-a-number, infinities, huge magnitudes.
for (y, x), v in zip([(5, 7), (12, 20), (20, 9), (8, 30), (24, 25), (14, 3)],
                     [np.nan, np.inf, -np.inf, 1e300, -1e300, np.nan]):
    img[y, x] = v


def run(mode, sx, sy, angle, flip='', order=1, src=img):
    inp, out = tmp + '/rs_in.f64', tmp + '/rs_out.f64'
    src.tofile(inp)
    args = [zprobe, 'resample', mode, '--scale', repr(sx), repr(sy), '--angle', repr(angle), '--order', str(order)]
    if flip:
        args += ['--flip', flip]
    args += [inp, str(src.shape[1]), str(src.shape[0]), out]
    r = subprocess.run(args, capture_output=True, text=True)
    kv = dict(line.split('=', 1) for line in r.stdout.splitlines() if '=' in line)
    if r.returncode != 0:
        fails.append('%s: zprobe failed: %s %s' % (' '.join(args[2:]), r.stdout, r.stderr))
        return None, kv
    w, h = int(kv['width']), int(kv['height'])
    return np.fromfile(out).reshape(h, w), kv


def same(a, b):
    return a.shape == b.shape and np.array_equal(a, b, equal_nan=True)


def check_exact(name, got, want):
    if got is None:
        return
    if not same(got, want):
        fails.append('%s: differs from the numpy reference' % name)


# x2 nearest is a repetition of every sample.
got, _ = run('nearest', 2.0, 2.0, 0.0)
check_exact('nearest x2', got, np.repeat(np.repeat(img, 2, axis=0), 2, axis=1))

# Right-angle rotations about the centre.
for k in (1, 2, 3):
    got, _ = run('nearest', 1.0, 1.0, 90.0 * k)
    check_exact('nearest %d deg' % (90 * k), got, np.rot90(img, k))
got, _ = run('nearest', 1.0, 1.0, -90.0)
check_exact('nearest -90 deg', got, np.rot90(img, 3))

# A pure mirror is the same copy in every mode.
for mode in ('nearest', 'bilinear', 'bicubic', 'averaging', 'accurate'):
    for flip, want in (('h', np.fliplr(img)), ('v', np.flipud(img)), ('hv', np.flipud(np.fliplr(img)))):
        got, _ = run(mode, 1.0, 1.0, 0.0, flip)
        check_exact('%s flip %s' % (mode, flip), got, want)


def positions(kv, sx, sy, angle, flip, order, k, w, h):
    """Source positions of every destination pixel, evaluated as the kernels evaluate them."""
    fx = 1.0 / sx if not (0.9999999999999998 <= sx <= 1.0000000000000002) else 1.0
    fy = 1.0 / sy if not (0.9999999999999998 <= sy <= 1.0000000000000002) else 1.0
    a = math.fmod(angle, 360.0)
    Wf, Hf = float(W), float(H)
    X = np.arange(w, dtype=np.float64)[None, :]
    Y = np.arange(h, dtype=np.float64)[:, None]
    fl_x, fl_y = 'h' in flip, 'v' in flip
    if a == 0.0:
        t = (X + 0.5) * fx
        u = (Wf - t if fl_x else t) - k
        t = (Y + 0.5) * fy
        v = (Hf - t if fl_y else t) - k
        return np.broadcast_to(u, (h, w)), np.broadcast_to(v, (h, w))
    r = a * 0.017453292519943295
    s, c = math.sin(r), math.cos(r)
    cx, cy = w * 0.5, h * 0.5
    sgx, sgy = (-1.0 if fl_x else 1.0), (-1.0 if fl_y else 1.0)
    xc = (Wf * 0.5 + 0.0 * fx) - k
    yc = (Hf * 0.5 + 0.0 * fy) - k
    dX = (X + 0.5) - cx
    dY = (Y + 0.5) - cy
    if order:
        ax, cxs, by, dy, gx, gy = c, s, s, c, sgx * fx, sgy * fy
    else:
        ax, cxs, by, dy, gx, gy = c * fx, s * fx, s * fy, c * fy, sgx, sgy
    u = xc + gx * (ax * dX - by * dY)
    v = yc + gy * (cxs * dX + dy * dY)
    return u, v


def footprint_stats(src, i0, j0, n):
    """Per pixel: any non-finite sample and the largest magnitude in the n x n footprint."""
    bad = np.zeros(i0.shape, bool)
    mag = np.zeros(i0.shape)
    for dj in range(n):
        for di in range(n):
            s = src[j0 + dj, i0 + di]
            bad |= ~np.isfinite(s)
            mag = np.maximum(mag, np.where(np.isfinite(s), np.abs(s), 0.0))
    return bad, mag


cases = [(2.0, 2.0, 0.0, '', 1), (1.7, 0.6, 0.0, '', 1), (1.0, 1.0, 30.0, '', 1),
         (1.3, 1.3, 30.0, '', 0), (0.8, 1.25, -47.0, 'h', 1), (2.0, 0.5, 123.0, 'v', 0)]
checked = 0
met_special = 0
for mode, order3, k in (('nearest', 0, 0.0), ('bilinear', 1, 0.5), ('accurate', 3, 0.5)):
    for sx, sy, angle, flip, order in cases:
        got, kv = run(mode, sx, sy, angle, flip, order)
        if got is None:
            continue
        h, w = got.shape
        u, v = positions(kv, sx, sy, angle, flip, order, k, w, h)
        name = '%s scale %g,%g angle %g flip %s order %d' % (mode, sx, sy, angle, flip, order)
        # The kernels take the integer part after rounding to single precision; keep the
        # pixels where that equals the exact floor the peer uses.
        iu = np.floor(u.astype(np.float32).astype(np.float64))
        iv = np.floor(v.astype(np.float32).astype(np.float64))
        agree = (iu == np.floor(u)) & (iv == np.floor(v))
        if order3 == 0:
            inside = agree & (iu >= 0) & (iu <= W - 1) & (iv >= 0) & (iv <= H - 1)
            frac_u, frac_v = u - np.floor(u), v - np.floor(v)
            inside &= (frac_u > 1e-9) & (frac_v > 1e-9)
            ref = ndi.map_coordinates(img, [v[inside] - 0.5, u[inside] - 0.5], order=0, prefilter=False, mode='nearest')
            ok = np.array_equal(got[inside], ref, equal_nan=True)
            direct = img[iv[inside].astype(int), iu[inside].astype(int)]
            ok = ok and np.array_equal(got[inside], direct, equal_nan=True)
            if not ok:
                fails.append(name + ': interior differs from map_coordinates(order=0)')
            # Outside the source: the exclusion value.
            outside = (iu < 0) | (iu > W - 1) | (iv < 0) | (iv > H - 1)
            if not np.all(got[outside & agree] == -1.7976931348623157e308):
                fails.append(name + ': outside samples are not the substrate')
            checked += int(inside.sum())
            continue
        lo = 0 if order3 == 1 else 1
        n = 2 if order3 == 1 else 4
        inside = agree & (iu >= lo) & (iu <= W - n + lo - 0) & (iv >= lo) & (iv <= H - n + lo)
        inside &= (iu + n - 1 - lo <= W - 1) & (iv + n - 1 - lo <= H - 1)
        ref = ndi.map_coordinates(img, [v[inside], u[inside]], order=order3, prefilter=False, mode='nearest')
        g = got[inside]
        bad, mag = footprint_stats(img, (iu[inside] - lo).astype(int), (iv[inside] - lo).astype(int), n)
        finite_ok = np.abs(g[~bad] - ref[~bad]) <= 1e-12 * np.maximum(1.0, mag[~bad])
        if not np.all(finite_ok):
            worst = np.max(np.abs(g[~bad] - ref[~bad]) / np.maximum(1.0, mag[~bad]))
            fails.append('%s: interior differs from map_coordinates(order=%d), worst %.3g' % (name, order3, worst))
        if not np.all(~np.isfinite(g[bad])):
            fails.append(name + ': a footprint with a non-finite sample gave a finite result')
        met_special += int(bad.sum())
        checked += int(inside.sum())

if met_special == 0:
    fails.append('no footprint met a special value')
if checked < 10000:
    fails.append('only %d interior samples compared' % checked)
for f in fails:
    print('FAIL', f)
print('checked=%d' % checked)
sys.exit(1 if fails else 0)
