# Writes FITS images of one axis and of more than three into DIR, each with its values as
# 64-bit floats in the order the data hold them (NAME.f64 beside NAME.fits):
#   fits_axes_peer.py DIR
import sys

import numpy as np
from astropy.io import fits

d = sys.argv[1]
shapes = {
    "line": (64,),
    "naxis4": (2, 1, 48, 64),
    "naxis4full": (3, 2, 12, 16),
}
for name, shape in shapes.items():
    values = (np.arange(int(np.prod(shape))) * 7 % 30011 - 15000).astype(np.int16).reshape(shape)
    fits.PrimaryHDU(values).writeto(f"{d}/{name}.fits", overwrite=True)
    fits.getdata(f"{d}/{name}.fits").astype(np.float64).ravel().tofile(f"{d}/{name}.f64")
