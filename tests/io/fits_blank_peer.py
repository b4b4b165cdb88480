# Prints the BLANK card of a FITS file the writer made (or "none"), its DATAMIN and DATAMAX,
# and its physical values as the standard defines them: stored * BSCALE + BZERO, undefined
# (nan) where the stored value is BLANK. "BLANK | DATAMIN DATAMAX | values".
import sys

import numpy as np
from astropy.io import fits

with fits.open(sys.argv[1], do_not_scale_image_data=True) as hdul:
    h = hdul[0].header
    stored = hdul[0].data.ravel()
    values = stored.astype(np.float64) * h.get("BSCALE", 1.0) + h.get("BZERO", 0.0)
    if "BLANK" in h:
        values[stored == h["BLANK"]] = np.nan
    card = lambda k: "%g" % h[k] if k in h else "none"
    print("%s | %s %s | %s" % (
        card("BLANK"), card("DATAMIN"), card("DATAMAX"), " ".join("%g" % v for v in values)))
