# Prints the scaling cards of a FITS file the writer made as astropy reads them (repr, or
# "none"), then its physical values, stored * BSCALE + BZERO in doubles, to 12 digits.
import sys

import numpy as np
from astropy.io import fits

with fits.open(sys.argv[1], do_not_scale_image_data=True) as hdul:
    h = hdul[0].header
    card = lambda k: repr(float(h[k])) if k in h else "none"
    values = hdul[0].data.ravel().astype(np.float64) * h.get("BSCALE", 1.0) + h.get("BZERO", 0.0)
    print("BSCALE=%s BZERO=%s DATAMIN=%s DATAMAX=%s" % (card("BSCALE"), card("BZERO"), card("DATAMIN"), card("DATAMAX")))
    print(" ".join("%.12g" % v for v in values))
