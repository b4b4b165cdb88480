// Peer comparisons of the processing kernels: the system interpreter generates the inputs
// with numpy (NaN, infinities and 1e300 among them), drives zprobe, and compares with
// scipy.ndimage and with a small independent model of the value range, transfer functions
// and palettes. One interpreter run per test keeps CTest fast.
#include <gtest/gtest.h>

#include "support_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the script with zprobe and a scratch folder as arguments; returns its exit status
// and leaves its output in `out`.
int runPeer(const char* script, std::string& out) {
  char dir[] = "/tmp/zolk_kpeer_XXXXXX";
  if (!mkdtemp(dir)) return -1;
  const std::string path = std::string(dir) + "/peer.py";
  std::ofstream(path) << script;
  const std::string cmd = std::string(ZOLK_PYTHON) + " " + path + " " + ZOLK_ZPROBE + " " + dir + " 2>&1";
  int rc = -1;
  out += zolktest::runCapture(cmd, &rc);
  std::filesystem::remove_all(dir);
  return rc;
}

constexpr const char* kResamplePeer = R"PY(import math, subprocess, sys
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
)PY";

constexpr const char* kConvolvePeer = R"PY(import subprocess, sys
import numpy as np
import scipy.ndimage as ndi

zprobe, tmp = sys.argv[1], sys.argv[2]
fails = []
np.seterr(all='ignore')

# The kernels as named, in stepping order: integer or real coefficients (None: plain mean)
# and the scale (0 with integers: one over their sum).
TABLE = [
    ('gauss', 'r', [0.0927229, 0.119059, 0.0927229, 0.119059, 0.152874, 0.119059, 0.0927229, 0.119059, 0.0927229], 1.0),
    ('Blur+', 'i', [0, 1, 0, 1, 1, 1, 0, 1, 0], 0.0),
    ('Blur', None, None, 0.0),
    ('Blur2+', 'i', [0, 1, 0, 1, 2, 1, 0, 1, 0], 0.0),
    ('Blur2B', 'i', [1, 1, 1, 1, 2, 1, 1, 1, 1], 0.0),
    ('Blur3+', 'i', [0, 1, 0, 1, 3, 1, 0, 1, 0], 0.0),
    ('Blur3B', 'i', [1, 1, 1, 1, 3, 1, 1, 1, 1], 0.0),
    ('Blur3C', 'i', [1, 2, 1, 2, 3, 2, 1, 2, 1], 0.0),
    ('Blur4C', 'i', [1, 2, 1, 2, 4, 2, 1, 2, 1], 0.0),
    ('Contrast5+', 'i', [0, -1, 0, -1, 5, -1, 0, -1, 0], 1.0),
    ('Contrast5-', 'i', [-1, 0, -1, 0, 5, 0, -1, 0, -1], 1.0),
    ('Contrast', 'i', [-1, -1, -1, -1, 9, -1, -1, -1, -1], 1.0),
    ('ContrastB', 'i', [1, -1, 1, -1, 5, -1, 1, -1, 1], 0.2),
    ('ContrastC', 'i', [-1, 1, -1, 1, 5, 1, -1, 1, -1], 0.2),
    ('Edge#', 'i', [1, -1, 1, -1, 0, -1, 1, -1, 1], 1.0),
    ('Edge-', 'i', [1, 0, 1, 0, -4, 0, 1, 0, 1], 5.0),
    ('Edge8', 'i', [1, 1, 1, 1, -8, 1, 1, 1, 1], 2.0),
    ('Embos', 'i', [-1, 1, -1, 1, 0, 1, -1, 1, -1], 1.0),
    ('Embos+', 'i', [0, -1, 0, -1, 4, -1, 0, -1, 0], 1.0),
    ('Embos-', 'i', [-1, 0, -1, 0, 4, 0, -1, 0, -1], 0.2),
    ('Embos oil 3/-', 'i', [-1, 0, -1, 0, 3, 0, -1, 0, -1], 1.0),
    ('Embos oil 2/-', 'i', [-1, 0, -1, 0, 2, 0, -1, 0, -1], 1.0),
]
GROUPS = ['Smooth [Mean]'] * 9 + ['Contrast'] * 5 + ['Edge'] * 8
MEAN = 0.1111111111111111


def prepared(kind, coef, scale):
    if kind == 'i':
        if scale == 0.0:
            s = sum(coef)
            scale = 1.0 / s if s else 1.0
        return [float(c) if scale == 1.0 else c * scale for c in coef]
    return [c if scale in (0.0, 1.0) else c * scale for c in coef]


rng = np.random.default_rng(5)
H, W = 23, 31
img = rng.random((H, W)) * 10.0 - 5.0
for (y, x), v in zip([(4, 6), (10, 15), (17, 22), (7, 27), (19, 3), (12, 9)],
                     [np.nan, np.inf, -np.inf, 1e300, -1e300, 1e300]):
    img[y, x] = v
inp, out = tmp + '/cv_in.f64', tmp + '/cv_out.f64'
img.tofile(inp)

# Which 3x3 footprints of the interior hold a non-finite sample.
bad = np.zeros((H - 2, W - 2), bool)
for dy in range(3):
    for dx in range(3):
        bad |= ~np.isfinite(img[dy:dy + H - 2, dx:dx + W - 2])

for idx, (name, kind, coef, scale) in enumerate(TABLE):
    r = subprocess.run([zprobe, 'convolve', name, inp, str(W), str(H), out], capture_output=True, text=True)
    kv = dict(line.split('=', 1) for line in r.stdout.splitlines() if '=' in line)
    if r.returncode != 0 or kv.get('kernel') != name:
        fails.append('%s: zprobe failed: %s %s' % (name, r.stdout, r.stderr))
        continue
    if kv.get('group') != GROUPS[idx]:
        fails.append('%s: group %s' % (name, kv.get('group')))
    got = np.fromfile(out).reshape(H, W)
    # Border samples keep the source.
    border = np.ones((H, W), bool)
    border[1:-1, 1:-1] = False
    if not np.array_equal(got[border], img[border], equal_nan=True):
        fails.append(name + ': border samples are not the source samples')
    inner = got[1:-1, 1:-1]
    if kind is None:
        if kv.get('mean') != '1':
            fails.append(name + ': not the mean function')
        ref = ndi.correlate(img, np.ones((3, 3))) * MEAN
        k = [1.0] * 9
    else:
        k = prepared(kind, coef, scale)
        shown = [float(t) for t in kv.get('coef', '').split(',')] if kv.get('coef') else []
        if shown != k:
            fails.append('%s: prepared coefficients %s, want %s' % (name, shown, k))
        ref = ndi.correlate(img, np.array(k).reshape(3, 3))
    ref = ref[1:-1, 1:-1]
    if not np.array_equal(inner[~bad], ref[~bad]):
        fails.append('%s: interior differs from scipy.ndimage.correlate (%d samples)'
                     % (name, int(np.sum(inner[~bad] != ref[~bad]))))
    # Where a footprint holds a non-finite sample, all nine products count, in row order.
    model = np.zeros((H - 2, W - 2))
    for n in range(9):
        dy, dx = divmod(n, 3)
        term = img[dy:dy + H - 2, dx:dx + W - 2]
        model = model + (term if kind is None else term * k[n])
    if kind is None:
        model = model * MEAN
    if not np.array_equal(inner[bad], model[bad], equal_nan=True):
        fails.append(name + ': samples near non-finite values differ from the nine-term sum')

for f in fails:
    print('FAIL', f)
print('kernels=%d' % len(TABLE))
sys.exit(1 if fails else 0)
)PY";

constexpr const char* kBitmapPeer = R"PY(import math, subprocess, sys
import numpy as np

zprobe, tmp = sys.argv[1], sys.argv[2]
fails = []
np.seterr(all='ignore')

EXCL = -1.7976931348623157e308
VALUES = [0.0, 0.25, 0.5, 0.75, 1.0, 1.5, -0.1, math.nan, math.inf, -math.inf, EXCL,
          0.05, 0.1, 0.2, 0.3, 0.4, 0.45, 0.6, 0.7, 0.8, 0.9, 0.999, 1e-300, 1e300]
I32MAX = 0x7FFFFFFF
f32 = np.float32


def trunc_i32(x):
    if x != x:
        return 0
    if x <= -2147483648.0:
        return -2147483648
    if x >= 2147483648.0:
        return I32MAX
    return int(math.trunc(x))


def round_even_i32(x):
    return trunc_i32(float(np.rint(x))) if x == x else 0


# ---- transfer functions (defaults s1, s2, shift, mask)
DEFAULTS = [(1.0, 1.0, 2, 0xFF), (1.0, 1.0, 2, 0xFF), (0.02, 9.14, 2, 0xFF), (0.7, 24.0, 2, 0xFF),
            (1.0, 0.1, 2, 0xFF), (1.0, 1.0, 2, 0xFF), (2.0, 1.0, 2, 0xFF), (1.0, 1.0, 2, 0xFF)]


def normalise(lo, hi):
    d = hi - lo
    return lo, (1.0 / d if lo != hi else 1.0)


def transfer(func, vals, lo, hi):
    s1, s2, shift, mask = DEFAULTS[func]
    offset, factor = normalise(lo, hi)
    n = len(vals)
    out = []
    for i, v in enumerate(vals):
        if func == 5:
            out.append(i / (n - 1) if n > 1 else 0.0)
            continue
        if func == 6:
            out.append(math.pow(i / (n - 1) if n > 1 else 0.0, s1 if s1 > 0 else 0.0))
            continue
        if func == 7:
            out.append(1.0)
            continue
        if v == EXCL:
            out.append(0.0)
            continue
        # Range(v)·s as v·(factor·s) − (offset·factor)·s; the minimum itself maps to 0.
        r1 = 0.0 if v == offset else v * (factor * s1) - (offset * factor) * s1
        r2 = 0.0 if v == offset else v * (factor * s2) - (offset * factor) * s2
        if func == 0:
            out.append(r1)
        elif func == 1:
            t = 255.0 * r2
            if t > 4294967295.0:
                q = 0xFFFFFFFF
            elif t >= 2.220446049250313e-16:
                q = int(np.rint(t))
            else:
                out.append(0.0)
                continue
            out.append(float((q >> shift) & mask) * 2.0 ** (shift + 1) * s1 / 255.0)
        elif func == 2:
            if not (r2 > 0.0):
                out.append(0.0 if r2 <= 0.0 else s1 * math.nan)
                continue
            try:
                u = math.exp(r2) - 1.0
            except OverflowError:
                u = math.inf
            out.append(2147483647.0 if (s1 > 1.0 and u >= 1.7976931348623157e308 / s1) else s1 * u)
        elif func == 3:
            out.append(s1 * math.log10(r2) if r2 > 0.0 else 0.0)
        elif func == 4:
            x = 1.0 if 1.0 < r2 else r2
            t = x * 2147483647.0
            i32 = math.trunc(t) if (t == t and -2147483649.0 < t < 2147483648.0) else -2147483648
            u = i32 & 0xFFFFFFFF
            sw = ((u & 0x00FF00FF) << 8) & 0xFFFFFFFF | ((u >> 8) & 0x00FF00FF)
            si = sw - (1 << 32) if sw & 0x80000000 else sw
            out.append(si * (s1 * 4.656612875245797e-10))
    return out


# ---- palettes
def level(v, N, S):
    if N == 256.0:
        t = 255.0 * v
        if t >= 2147483647.0:
            return I32MAX
        return round_even_i32(t) if t > 0.5 else 0
    nv = N * v
    q = I32MAX if nv >= 2147483647.0 else trunc_i32(nv + 0.5)
    qs = q * S
    if qs >= 2147483647.0:
        return I32MAX
    return round_even_i32(qs) if qs > 0.5 else 0


def level255(v):
    t = 255.0 * v
    if t >= 2147483647.0:
        return I32MAX
    return round_even_i32(t) if t > 0.5 else 0


def grey(mask):
    def value(v, full):
        t = full * v
        c = full if t >= full else (round_even_i32(t) if t > 0.5 else 0)
        return [c if mask & b else 0 for b in (1, 2, 4)]

    def lev(L):
        c = min(L, 255)
        return [c if mask & b else 0 for b in (1, 2, 4)]
    return value, lev


C1 = ([(30, (8, 0, 0), (2056, 0, 0)), (62, (4.1, 2.5, 0), (1053.7, 642.5, 0)), (94, (2.5, 2.5, 0), (642.5, 642.5, 0)),
       (126, (0, 2, 0), (0, 514, 0)), (158, (1, 1.5, 1.5), (257, 385.5, 385.5)), (190, (0, 0, 1.2), (0, 0, 308.4)),
       (222, (0.7, 0, 1.1), (179.9, 0, 282.7))], (70, 0, 150), (17990, 0, 38550))
C2 = ([(15, (16, 0, 0), (4112, 0, 0)), (31, (8, 8, 0), (2056, 2056, 0)), (63, (0, 3, 0), (0, 771, 0)),
       (127, (0, 0, 2.5), (0, 0, 642.5))], (0, 0, 150), (0, 0, 38550))


def cpal(spec):
    bands, off8, off16 = spec

    def band(L, full):
        wide = full > 255
        for upto, c8, c16 in bands:
            if L <= upto:
                c = c16 if wide else c8
                return [min(full, trunc_i32(float(f32(k) * f32(L)))) for k in c]
        ln = f32(math.log(float(f32(L) / f32(128.0))))
        r = f32(25700.0 if wide else 100.0) * ln
        off = off16 if wide else off8
        return [trunc_i32(float(min(f32(full), f32(o) + r))) for o in off]

    return (lambda v, full: band(level255(v), full)), (lambda L: band(L, 255))


def hue_falling(x):
    return 1.0 if x <= 0.0 else (max(0.0, 1.0 - 0.4 * x) if x <= 2.5 else 0.0)


def sat_rising(x):
    return 0.0 if x < 0.0 else (2.5 * x if x < 0.4 else 1.0)


def min1(x):
    return x if x < 1.0 else 1.0


# k, k/255 as stored, m, b, h, s, variant
HSV = [
    (2.397, 0.0094, 5.0, min1, lambda x: 0.0 if x < 0.9 else ((x - 0.9) * 0.625 if x < 2.5 else 1.0),
     lambda x: 1.0 if x < 2.2 else (1.0 - (x - 2.2) * 3.3333333333333353 if x < 2.5 else 0.0), 'plain'),
    (3.57, 0.014, 5.99, min1, lambda x: 0.0 if x < 0.7 else ((x - 0.7) * 0.2777777777777778 if x < 4.3 else 1.0),
     lambda x: 1.0 if x < 3.8 else (1.0 - 2.0 * (x - 3.8) if x < 4.3 else 0.0), 'own'),
    (4.335, 0.017, 5.9, min1, lambda x: 0.0 if x < 0.6 else ((x - 0.6) * 0.22727272727272727 if x < 5.0 else 1.0),
     lambda x: 1.0 if x < 4.0 else (5.0 - x if x < 5.0 else 0.0), 'green'),
    (2.805, 0.011, 5.9, lambda x: 1.5 - 0.075 * x if x < 20.0 else 0.0, hue_falling, sat_rising, 'inverted'),
    (2.805, 0.011, 5.9, lambda x: x if x < 2.3 else 2.3,
     lambda x: 0.0 if x < 0.0 else (x * 0.2777777777777778 if x < 3.6 else 1.0),
     lambda x: 1.0 if x < 2.9 else (1.0 - x * 0.3448275862068966 if x < 3.8 else 0.0), 'green'),
    (2.55, 0.01, 5.9, min1, hue_falling, sat_rising, 'plain'),
]


def hsv_colour(member, x, full):
    k, kl, m, fb, fh, fs, variant = member
    if x != x:
        c = [math.nan] * 3
    else:
        b, h, s = fb(x), fh(x), fs(x)
        H = (0.0 if h < 0.0 else h) * m
        i = min(max(trunc_i32(H), 0), 5)
        f = H - i
        if variant == 'own':
            a = (b - s) / (1.0 - s) if s != 1.0 else b / 2.0
            low = 2.0 * a - b
            rise, fall = low + (b - low) * f, b - (b - low) * f
            sec = [(b, rise, low), (fall, b, low), (low, b, rise), (low, fall, b), (rise, low, b), (b, low, fall)][i]
            c = [0.0 if b <= 0.0 else t for t in sec]
        else:
            p, q, t = 1.0 - s, 1.0 - s * f, 1.0 - s * (1.0 - f)
            c = list([(1, t, p), (q, 1, p), (p, 1, t), (p, q, 1), (t, p, 1), (1, p, q)][i])
            c = [float(t) for t in c]
            if variant == 'green' and i == 1:
                c[1] = q + 0.1
            n = c[0]
            n = c[1] if c[1] > n else n
            n = c[2] if c[2] > n else n
            c = [y if y > 0.0 else 0.0 for y in (t * b / n for t in c)]

    def scale(t):
        y = t * full
        if y >= full:
            return full
        z = 0.5 + y
        return 0 if z != z or z < 0 else min(trunc_i32(z), full)
    r = [scale(t) for t in c]
    if variant == 'inverted':
        return [full - r[1], full - r[0], full - r[2]]
    return r


def hsvpal(member):
    return (lambda v, full: hsv_colour(member, member[0] * v, full)), (lambda L: hsv_colour(member, L * member[1], 255))


PALETTES = [('Grey', grey(7))] + [(n, hsvpal(HSV[i])) for i, n in enumerate(['HSV', 'HSV1', 'HSV2', 'HSV3', 'HSV4', 'HSVi'])] \
    + [('C1', cpal(C1)), ('C2', cpal(C2)), ('Grey R', grey(1)), ('Grey G', grey(2)), ('Grey B', grey(4))]


def run(args, n, wide):
    r = subprocess.run([zprobe, 'bitmap'] + args, capture_output=True, text=True)
    if r.returncode != 0:
        fails.append('%s: zprobe failed: %s %s' % (' '.join(args), r.stdout, r.stderr))
        return None, {}
    kv = dict(line.split('=', 1) for line in r.stdout.splitlines() if '=' in line)
    raw = np.fromfile(tmp + '/bm_out.rgb', dtype=np.uint16 if wide else np.uint8)
    return raw.reshape(n, 3).tolist(), kv


inp = tmp + '/bm_in.f64'
np.array(VALUES).tofile(inp)
n = len(VALUES)

# Transfer functions, at two ranges, through the 16-bit grey palette.
for lo, hi in ((0.0, 1.0), (-2.0, 6.0), (10.0, 20.0)):
    vals = VALUES if (lo, hi) == (0.0, 1.0) else [v if v == EXCL else lo + v * (hi - lo) for v in VALUES]
    np.array(vals).tofile(inp)
    for func in range(8):
        args = ['--range', repr(lo), repr(hi), '--func', str(func), '--palette', 'Grey', '--bits', '16',
                '--texture16', '1', '--rows', tmp + '/bm_rows.f64', inp, str(n), '1', tmp + '/bm_out.rgb']
        px, kv = run(args, n, True)
        if px is None:
            continue
        rows = np.fromfile(tmp + '/bm_rows.f64').tolist()
        want = transfer(func, vals, lo, hi)
        if not np.array_equal(np.array(rows), np.array(want), equal_nan=True):
            fails.append('func %d range %g..%g: %s, want %s' % (func, lo, hi, rows, want))
        value, _ = PALETTES[0][1]
        wpx = [value(v, 65535) for v in want]
        if px != wpx:
            fails.append('func %d range %g..%g grey16: %s, want %s' % (func, lo, hi, px, wpx))

# Palettes over the values themselves (range 0..1, Range(v) = v), in every form.
np.array(VALUES).tofile(inp)
FORMS = [('16', '1', 'rgb16'), ('16', '0', 'rgb8'), ('8', '1', 'levels'), ('3', '1', 'levels')]
for name, (value, lev) in PALETTES:
    for bits, tex, form in FORMS:
        wide = form == 'rgb16'
        args = ['--range', '0', '1', '--func', '0', '--palette', name, '--bits', bits, '--texture16', tex,
                inp, str(n), '1', tmp + '/bm_out.rgb']
        px, kv = run(args, n, wide)
        if px is None:
            continue
        if kv.get('type') != ('0x405200' if wide else '0x403200'):
            fails.append('%s bits %s: type %s' % (name, bits, kv.get('type')))
        if form == 'levels':
            N = 2.0 ** int(bits)
            S = 255.0 / N
            want = [lev(level(v, N, S)) for v in VALUES]
        else:
            want = [value(v, 65535 if wide else 255) for v in VALUES]
        if px != want:
            bad = [(VALUES[i], px[i], want[i]) for i in range(n) if px[i] != want[i]]
            fails.append('%s %s bits %s: (value, got, want) %s' % (name, form, bits, bad))

for f in fails:
    print('FAIL', f)
sys.exit(1 if fails else 0)
)PY";

}  // namespace

// Interior samples against scipy.ndimage.map_coordinates (orders 0, 1, 3, no prefilter)
// within 1e-12; x2 nearest against np.repeat, right angles against np.rot90, flips in every
// mode against np.fliplr / np.flipud.
TEST(KernelsPeer, ResampleMatchesScipyAndNumpy) {
  std::string out;
  EXPECT_EQ(runPeer(kResamplePeer, out), 0) << out;
}

// Every named kernel: prepared coefficients against the table, interior against
// scipy.ndimage.correlate exactly, border samples equal to the source.
TEST(KernelsPeer, ConvolveMatchesScipyCorrelate) {
  std::string out;
  EXPECT_EQ(runPeer(kConvolvePeer, out), 0) << out;
}

// Transfer functions (row values) and the twelve palettes in their 16-bit, 8-bit and
// levels forms against an independent model, over ordinary and non-finite values.
TEST(KernelsPeer, BitmapMatchesModel) {
  std::string out;
  EXPECT_EQ(runPeer(kBitmapPeer, out), 0) << out;
}
