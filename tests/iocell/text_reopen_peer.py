# Peers of the test that saves pictures as Text and opens them again (text_reopen_test.cpp).
#   text_reopen_peer.py make DIR   FITS pictures written by astropy with undefined pixels (BLANK
#                                  and NaN, a NaN with its sign bit set among them) and
#                                  infinities, one of them as the very first value; for each a
#                                  line "NAME WIDTH HEIGHT" and NAME.f64, its values as the
#                                  standard defines them (stored * BSCALE + BZERO, NaN where the
#                                  stored value is BLANK) in little-endian doubles, row by row
#   text_reopen_peer.py words TXT F64
#                                  the words of a saved text against those values: "same" when
#                                  there is one word per value and each reads as the same number
#                                  (NaN for NaN), else what differs
import sys
import warnings

import numpy as np
from astropy.io import fits

from fits_values import physical


def write(d, name, stored, cards=()):
    hdu = fits.PrimaryHDU(stored)
    for k, v in cards:
        hdu.header[k] = v
    path = "%s/%s.fits" % (d, name)
    hdu.writeto(path, overwrite=True)
    v = physical(path)
    v.astype("<f8").tofile("%s/%s.f64" % (d, name))
    print("%s %d %d" % (name, v.shape[1], v.shape[0]))


def make(d):
    rng = np.random.default_rng(69)
    # 16-bit integers with two BLANK pixels, the first of them the very first value.
    y, x = np.mgrid[0:48, 0:64]
    s = (x * 37 + y * 101 - 3000).astype(">i2")
    s[0, 0] = s[20, 10] = -32768
    write(d, "i16blank", s, [("BLANK", -32768)])
    # Floats whose 8 significant digits would not bring them back, with both infinities, NaN and
    # a NaN with its sign bit set; the very first value is -inf.
    f = rng.uniform(-1e6, 1e6, (30, 40)).astype(">f4")
    f[0, 0] = -np.inf
    f[3, 7] = np.inf
    f[12, 39] = np.nan
    f[29, 0] = np.frombuffer(b"\xff\xc0\x00\x00", dtype=">f4")[0]  # -nan
    f[5, 5] = np.float32(1.15429195e-07)
    f[5, 6] = np.finfo(np.float32).tiny
    f[5, 7] = np.finfo(np.float32).max
    write(d, "f32", f)
    # Doubles, +inf first; the extremes of the type.
    g = rng.standard_normal((10, 20)) * 10.0 ** rng.integers(-300, 300, (10, 20))
    g[0, 0] = np.inf
    g[1, 1] = np.nan
    g[9, 19] = -np.inf
    g[4, 4] = 5e-324
    g[4, 5] = np.finfo(np.float64).max
    write(d, "f64", g.astype(">f8"))
    # A column: one value a row, the undefined one first.
    c = np.arange(7, dtype=">f4").reshape(7, 1) * np.float32(0.1)
    c[0, 0] = np.nan
    write(d, "column", c)
    # Scaled 32-bit integers with a BLANK: the text holds the physical values.
    t = (rng.integers(-2 ** 31 + 1, 2 ** 31 - 1, (9, 11))).astype(">i4")
    t[4, 4] = t[8, 10] = -2 ** 31
    write(d, "i32scaled", t, [("BSCALE", 0.25), ("BZERO", 3.0), ("BLANK", -2 ** 31)])
    # Unsigned bytes with BLANK 0 in the first pixel.
    b = ((x[:5, :6] * 40 + y[:5, :6]) % 256).astype("u1")
    b[0, 0] = 0
    write(d, "u8blank", b, [("BLANK", 0)])


def words(txt, f64):
    want = np.fromfile(f64, dtype="<f8")
    with open(txt) as fh:
        text = fh.read().split()
    got = np.array([float(w) for w in text])
    if got.size != want.size:
        return "%d words, not %d" % (got.size, want.size)
    nan = np.isnan(want)
    if (np.isnan(got) != nan).any():
        return "NaN at %s, not at %s" % (np.flatnonzero(np.isnan(got))[:5], np.flatnonzero(nan)[:5])
    differ = np.flatnonzero(got[~nan] != want[~nan])
    if differ.size:
        i = np.flatnonzero(~nan)[differ[0]]
        return "%d words differ, the first at %d: %s for %r" % (differ.size, i, text[i], want[i])
    return "same"


warnings.simplefilter("ignore")
if sys.argv[1] == "make":
    make(sys.argv[2])
elif sys.argv[1] == "words":
    print(words(sys.argv[2], sys.argv[3]))
