# Peers of the exact saves: integer FITS files written by astropy, and the saved files read back
# with Python's integers (no double in between), so that one unit off anywhere shows.
#   exact_save_peer.py make DIR   i64.fits (BITPIX 64 near 2^62, 2^53 + 1 and both ends of the
#                                 range), u64.fits (unsigned 64-bit: BITPIX 64 with BZERO 2^63,
#                                 values near 0, 2^63 and 2^64), i16blank.fits (16-bit with
#                                 BLANK = -32768), i16b999.fits (16-bit with BLANK = -999),
#                                 f32nan.fits (floats with NaN)
#   exact_save_peer.py check SRC OUT
#                                 OUT's values against SRC's: "same" when every value is the
#                                 same number and the same pixels are undefined, else what
#                                 differs. OUT is FITS (.fits), raw data read through its side
#                                 files (.raw, with their BSCALE and BZERO; an undefined pixel
#                                 must hold the source's BLANK) or text (.txt, one value a line,
#                                 an undefined one as Python reads a NaN). The range OUT gives,
#                                 its DATAMIN and DATAMAX or its script's MIN and MAX, must be
#                                 that of the values to the unit (no double in between); the
#                                 service file's range of a raw or text file must leave the
#                                 BLANK out.
import glob
import math
import os
import re
import sys
import warnings
from fractions import Fraction

import numpy as np
from astropy.io import fits

W, H = 200, 150


def grid():
    y, x = np.mgrid[0:H, 0:W]
    return x, y


def write(path, data, cards=()):
    hdu = fits.PrimaryHDU(data)
    for k, v in cards:
        hdu.header[k] = v
    hdu.writeto(path, overwrite=True)


def make(d):
    x, y = grid()
    # Near 2^62 every value differs from its neighbours by less than a double's step there (512).
    k = (x * 37 + y * 101) % 1999 - 999
    i64 = (np.int64(2**62) + k.astype(np.int64)).astype(">i8")
    i64[0, 0], i64[0, 1], i64[0, 2] = -(2**63), 2**63 - 1, 2**53 + 1
    write(d + "/i64.fits", i64)
    # Unsigned: around 2^63, near 0 (where the sign flip meets the lowest stored numbers) and near
    # 2^64. astropy stores them as signed numbers with BZERO = 2^63.
    u = (k.astype(np.int64) + 1000).astype(np.uint64)
    u[: H // 3] += np.uint64(2**63)
    u[H // 3 : 2 * H // 3] = np.uint64(2**64 - 1) - u[H // 3 : 2 * H // 3]
    write(d + "/u64.fits", u)
    with fits.open(d + "/u64.fits") as hdul:
        assert hdul[0].header["BZERO"] == 2**63 and (hdul[0].data == u).all()
    for name, blank in (("i16blank", -32768), ("i16b999", -999)):
        s = ((x * 7 + y * 3) % 201 - 100).astype(">i2")
        s[(x + 2 * y) % 9 == 4] = blank
        write("%s/%s.fits" % (d, name), s, [("BLANK", blank)])
    f = ((x * 7 + y * 3) % 201 - 100).astype(">f4")
    f[(x + 2 * y) % 9 == 4] = np.nan
    write(d + "/f32nan.fits", f)


def exact_fits(path):
    """Every value as a Python integer (None where undefined), and the file's BLANK."""
    with fits.open(path, do_not_scale_image_data=True) as hdul:
        h = hdul[0].header
        stored = hdul[0].data
        if h["BITPIX"] < 0:
            return [None if math.isnan(v) else v for v in stored.ravel().tolist()], None
        bscale, bzero = h.get("BSCALE", 1), h.get("BZERO", 0)
        if bscale != 1 or bzero != int(bzero):
            raise ValueError("%s: BSCALE %r BZERO %r hold no integers" % (path, bscale, bzero))
        blank = h.get("BLANK")
        out = [None if v == blank else v + int(bzero) for v in stored.ravel().tolist()]
        return out, (None if blank is None else blank + int(bzero))


def script_keys(path):
    text = open(os.path.splitext(path)[0] + ".fs").read()
    block = re.search(r'SELECT \( URL = "%s" \)\s*\{([^}]*)\}' % re.escape(os.path.basename(path)), text)
    if not block:
        raise ValueError("no block for %s in the script" % path)
    return dict(re.findall(r"(\w+)=([-+.\dE]+)", block.group(1)))


def service_range(path):
    base, ext = os.path.splitext(path)
    found = sorted(glob.glob(glob.escape(base) + ".%" + "*"))
    if not found:
        raise ValueError("no service file")
    mean, dev = (float(v) for v in open(found[0]).read().split("\n")[1].split())
    return mean - 2 * dev, mean + 4 * dev


def exact_raw(path, blank):
    """The raw values as Python integers through the side files; undefined where the source's
    BLANK stands."""
    keys = script_keys(path)
    bits, unsigned, swap = int(keys["BITPIX"]), int(keys["UNSIGNED"]), int(keys["BYTESWAP"])
    # BZERO is written with 16 digits: 2^63 comes as 9.223372036854776E+18, which is 2^63 as a double.
    bscale, zero = Fraction(float(keys["BSCALE"])), Fraction(float(keys["BZERO"]))
    dtype = "%s%s%d" % (">" if swap else "<", "u" if unsigned else "i", bits // 8)
    values = [v * bscale + zero for v in np.fromfile(path, dtype=dtype).tolist()]
    values = [int(v) if v.denominator == 1 else v for v in values]
    return [None if v == blank else v for v in values]


def fits_range(path):
    """DATAMIN and DATAMAX as astropy reads them (integers stay Python integers)."""
    h = fits.getheader(path)
    if "DATAMIN" not in h or "DATAMAX" not in h:
        raise ValueError("no DATAMIN and DATAMAX")
    return h["DATAMIN"], h["DATAMAX"]


def side_range(path, blank):
    """The script's MIN and MAX as the exact numbers their text says; the service file's range
    must leave the BLANK out."""
    keys = script_keys(path)
    low, high = service_range(path)
    if blank is not None and low <= blank <= high:
        raise ValueError("the service file's range %r..%r takes in the BLANK %r" % (low, high, blank))
    return Fraction(keys["MIN"]), Fraction(keys["MAX"])


def exact_text(path):
    out = []
    for line in open(path).read().split("\n")[:-1]:
        try:
            out.append(int(line))
        except ValueError:
            v = float(line)
            out.append(None if math.isnan(v) else v)
    return out


def check(src, out):
    want, blank = exact_fits(src)
    ext = os.path.splitext(out)[1]
    if ext == ".fits":
        got, _ = exact_fits(out)
        rng = fits_range(out)
    elif ext == ".raw":
        got = exact_raw(out, blank)
        rng = side_range(out, blank)
    else:
        got = exact_text(out)
        rng = side_range(out, blank)
    if len(got) != len(want):
        return "%d values, not %d" % (len(got), len(want))
    bad = [i for i, (g, w) in enumerate(zip(got, want)) if g != w or type(g) is not type(w)]
    if bad:
        i = bad[0]
        return "%d values differ; the first, %d: %r, not %r" % (len(bad), i, got[i], want[i])
    defined = [v for v in want if v is not None]
    if rng != (min(defined), max(defined)):
        return "range %s..%s, not %s..%s" % (rng[0], rng[1], min(defined), max(defined))
    return "same"


warnings.simplefilter("ignore")
if sys.argv[1] == "make":
    make(sys.argv[2])
elif sys.argv[1] == "check":
    print(check(sys.argv[2], sys.argv[3]))
