# FITS files whose BLANK lies at each edge of its integer type, written by astropy: the last
# stored value of each end (a BLANK that marks pixels) and the first value past it (a BLANK that
# no stored value is, whose pixel of the same low bits stays a number).
#   fits_blank_range_peer.py DIR
# writes DIR/NAME.fits and DIR/NAME.f64, the values as the standard defines them (stored * BSCALE
# + BZERO, NaN where the stored value equals BLANK) in little-endian doubles, and prints a line
# "NAME BITPIX BLANK UNDEFINED" for each file.
import sys
import warnings

import numpy as np
from astropy.io import fits

# name, stored type, BLANK, extra cards, the stored value of the same low bits (or of the edge)
CASES = [
    ("u8_past_top", "u1", 256, [], 0),
    ("u8_past_bottom", "u1", -1, [], 255),
    ("u8_top", "u1", 255, [], 255),
    ("u8_bottom", "u1", 0, [], 0),
    ("i16_past_top", ">i2", 32768, [], -32768),
    ("i16_past_bottom", ">i2", -32769, [], 32767),
    ("i16_top", ">i2", 32767, [], 32767),
    ("i16_bottom", ">i2", -32768, [], -32768),
    # Unsigned 16-bit data: a BLANK one past the type would have undefined every pixel of value 0.
    ("u16_past_top", ">i2", 32768, [("BZERO", 32768.0)], -32768),
    ("i32_past_top", ">i4", 2147483648, [], -2147483648),
    ("i32_past_bottom", ">i4", -2147483649, [], 2147483647),
    ("i32_top", ">i4", 2147483647, [], 2147483647),
    ("i32_bottom", ">i4", -2147483648, [], -2147483648),
]
W, H = 5, 3


def make(d):
    for name, dtype, blank, cards, alias in CASES:
        stored = (np.arange(W * H).reshape(H, W) * 3 + 7).astype(dtype)
        stored[0, 1] = alias
        stored[2, 4] = alias
        hdu = fits.PrimaryHDU(stored)
        for k, v in cards:
            hdu.header[k] = v
        hdu.header["BLANK"] = blank
        path = "%s/%s.fits" % (d, name)
        hdu.writeto(path, overwrite=True, output_verify="ignore")
        with fits.open(path, do_not_scale_image_data=True) as hdul:
            h = hdul[0].header
            s = hdul[0].data
            assert h["BLANK"] == blank and (s == stored).all(), name
            v = s.astype(np.float64) * h.get("BSCALE", 1.0) + h.get("BZERO", 0.0)
            # Python's integers: a BLANK past the type equals no stored value.
            undefined = np.array([int(x) == blank for x in s.ravel()]).reshape(s.shape)
            v[undefined] = np.nan
        v.astype("<f8").tofile("%s/%s.f64" % (d, name))
        print("%s %d %d %d" % (name, h["BITPIX"], blank, undefined.sum()))


warnings.simplefilter("ignore")  # astropy warns of a BLANK outside the type, which is the point
make(sys.argv[1])
