#!/usr/bin/python3
"""Transfer functions and palettes against an independent model (kernels_peer_test.cpp), over
ordinary and non-finite values. Arguments: zprobe, scratch folder."""
import math, subprocess, sys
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
