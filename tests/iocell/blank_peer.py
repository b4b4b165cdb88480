# Peers of the BLANK tests: FITS files whose integer data mark undefined pixels with BLANK,
# written by astropy, and what the standard makes of them.
#   blank_peer.py make DIR       the files; for each a line "NAME COUNT MIN MAX MEAN DEV" of its
#                                defined physical values (numpy; DEV the spread about the mean),
#                                and NAME.f64: every value as the standard defines it (stored *
#                                BSCALE + BZERO, NaN where the stored value is BLANK) in
#                                little-endian doubles, row by row from the first row of the file
#   blank_peer.py box FITS X0 Y0 X1 Y1
#                                "COUNT MIN MAX FLUX" of the defined values in columns X0 to X1 - 1
#                                and rows Y0 to Y1 - 1
#   blank_peer.py check SRC OUT  OUT's values against SRC's, as the standard defines them and as
#                                astropy reads them: "same" when the same pixels are undefined and
#                                the others hold the same values, else what differs
import sys
import warnings

import numpy as np
from astropy.io import fits

from fits_values import physical

W, H = 23, 17


def grid():
    y, x = np.mgrid[0:H, 0:W]
    values = (x * 7 + y * 3) % 111  # 0 ... 110
    undefined = ((x + 2 * y) % 9 == 4) | (y == 5)  # scattered, and one row whole
    return values, undefined


def write(d, name, stored, cards, astropy_masks=True):
    hdu = fits.PrimaryHDU(stored)
    for k, v in cards:
        hdu.header[k] = v
    path = "%s/%s.fits" % (d, name)
    hdu.writeto(path, overwrite=True, output_verify="ignore")
    with fits.open(path, do_not_scale_image_data=True) as hdul:
        assert (hdul[0].data == stored)[~np.isnan(stored.astype(float))].all(), name
    v = physical(path)
    if astropy_masks:
        # astropy's own reading undefines the same pixels.
        assert (np.isnan(fits.getdata(path)) == np.isnan(v)).all(), name
    v.astype("<f8").tofile("%s/%s.f64" % (d, name))
    ok = v[~np.isnan(v)]
    print("%s %d %.17g %.17g %.17g %.17g" % (name, ok.size, ok.min(), ok.max(), ok.mean(), ok.std()))


def make(d):
    v, m = grid()
    s = v.astype(">i2")
    s[m] = -999
    write(d, "i16", s, [("BLANK", -999)])
    s = (v * 3 - 100).astype(">i2")
    s[m] = -32768
    write(d, "i16scaled", s, [("BSCALE", 0.5), ("BZERO", -20.0), ("BLANK", -32768)])
    # Unsigned 16-bit data (BZERO 32768): BLANK -32768 is the physical 0. astropy reads such data
    # (and signed bytes) as integers of their own and leaves BLANK aside.
    s = ((v + 1) * 500 - 32768).astype(">i2")
    s[m] = -32768
    write(d, "u16", s, [("BZERO", 32768.0), ("BLANK", -32768)], astropy_masks=False)
    s = (v + 100).astype("u1")
    s[m] = 255
    write(d, "u8", s, [("BLANK", 255)])
    # Signed bytes (BZERO -128): BLANK 0 is the physical -128.
    s = (v + 10).astype("u1")
    s[m] = 0
    write(d, "s8", s, [("BZERO", -128.0), ("BLANK", 0)], astropy_masks=False)
    s = (v * 100000 - 3000000).astype(">i4")
    s[m] = -2147483648
    write(d, "i32scaled", s, [("BSCALE", 0.001), ("BZERO", 5.0), ("BLANK", -2147483648)])
    # BLANK 2 also undefines the pixels whose value is 2.
    s = v.astype(">i8")
    s[m] = 2
    write(d, "i64", s, [("BLANK", 2)])
    s = (v * 1000000 - 7).astype(">i8")
    s[m] = -9223372036854775808
    write(d, "i64lowest", s, [("BLANK", -9223372036854775808)])
    # Floats keep their BLANK card unread: 5 stays a value, NaN is undefined.
    f = v.astype(">f4")
    f[m] = np.nan
    write(d, "f32", f, [("BLANK", 5)])
    # A BLANK that no 16-bit number is (the bits of 40000 are those of -25536): nothing undefined.
    s = v.astype(">i2")
    s[m] = -25536
    write(d, "i16wide", s, [("BLANK", 40000)], astropy_masks=False)


def check(src, out):
    want, got = physical(src), physical(out)
    seen = fits.getdata(out)
    if want.shape != got.shape:
        return "shape %s, not %s" % (got.shape, want.shape)
    # Where astropy reads the values as floats it undefines the BLANK pixels itself.
    if seen.dtype.kind == "f" and (np.isnan(seen) != np.isnan(want)).any():
        return "astropy finds %d undefined pixels, not %d" % (np.isnan(seen).sum(), np.isnan(want).sum())
    if (np.isnan(got) != np.isnan(want)).any():
        return "%d undefined pixels, not %d" % (np.isnan(got).sum(), np.isnan(want).sum())
    ok = ~np.isnan(want)
    if not np.allclose(got[ok], want[ok], rtol=1e-12, atol=0):
        return "values differ"
    return "same"


# astropy warns of the BLANK card on floats and out of range, which these files carry on purpose.
warnings.simplefilter("ignore")
if sys.argv[1] == "make":
    make(sys.argv[2])
elif sys.argv[1] == "box":
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    part = physical(sys.argv[2])[y0:y1, x0:x1]
    ok = part[~np.isnan(part)]
    print("%d %.17g %.17g %.17g" % (ok.size, ok.min(), ok.max(), ok.sum()))
elif sys.argv[1] == "check":
    print(check(sys.argv[2], sys.argv[3]))
