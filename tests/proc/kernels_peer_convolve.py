#!/usr/bin/python3
"""The 3x3 kernels against scipy.ndimage.correlate (kernels_peer_test.cpp): prepared
coefficients, interior samples exactly, border samples equal to the source, and the nine-term sum
where a footprint holds a non-finite sample. Arguments: zprobe, scratch folder."""
import subprocess, sys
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
