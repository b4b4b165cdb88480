# Sources for the opening road's tests.
#   open_peer.py make_signed DIR   a raw 16-bit signed field (field.dat with its service file
#                                  giving the sizes and BITPIX only) and numpy's reading of it
#                                  as little-endian doubles (field.f64)
#   open_peer.py make_two DIR      two.fits: a primary image and an IMAGE extension (astropy)
import os
import sys

import numpy as np
from astropy.io import fits

d = sys.argv[2]
os.makedirs(d, exist_ok=True)
r = np.random.RandomState(11)
if sys.argv[1] == "make_signed":
    a = (r.standard_normal((40, 60)) * 2000).astype("<i2")
    a.tofile(d + "/field.dat")
    with open(d + "/field.%dat", "w") as f:
        f.write("  60  40\n  0  0\n  BITPIX=16\n")
    np.fromfile(d + "/field.dat", dtype="<i2").astype("<f8").tofile(d + "/field.f64")
elif sys.argv[1] == "make_two":
    fits.HDUList([fits.PrimaryHDU(np.arange(20, dtype=">i2").reshape(4, 5)),
                  fits.ImageHDU(np.ones((3, 3), dtype=">f4"))]).writeto(d + "/two.fits", overwrite=True)
