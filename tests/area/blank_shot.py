# The peer of the BLANK view test: makes its pictures and digests parts of screenshots.
#   make BLANK NAN         -> two 120 x 90 FITS pictures (astropy) of the values (7x + 13y) % 111:
#                             BLANK, 16-bit integers with BLANK = -999 in a 10 x 10 square about
#                             the middle and on every 9th pixel; NAN, 64-bit floats with NaN there
#   crops SHOT X,Y,W,H ... -> one digest of the pixels of each box, in a line
import hashlib
import sys

import numpy as np


def pictures(blank, nan):
    from astropy.io import fits

    y, x = np.mgrid[0:90, 0:120]
    values = (x * 7 + y * 13) % 111
    undefined = ((x >= 55) & (x < 65) & (y >= 40) & (y < 50)) | ((x + 3 * y) % 9 == 4)
    stored = values.astype(">i2")
    stored[undefined] = -999
    hdu = fits.PrimaryHDU(stored)
    hdu.header["BLANK"] = -999
    hdu.writeto(blank, overwrite=True)
    twin = values.astype(">f8")
    twin[undefined] = np.nan
    fits.PrimaryHDU(twin).writeto(nan, overwrite=True)


if sys.argv[1] == "make":
    pictures(sys.argv[2], sys.argv[3])
elif sys.argv[1] == "crops":
    from PIL import Image

    img = np.asarray(Image.open(sys.argv[2]).convert("RGB"))
    out = []
    for box in sys.argv[3:]:
        x, y, w, h = (int(v) for v in box.split(","))
        out.append(hashlib.md5(np.ascontiguousarray(img[y:y + h, x:x + w]).tobytes()).hexdigest())
    print(*out)
