# The values of a FITS picture as the standard defines them, for the peer scripts beside this file.
import numpy as np
from astropy.io import fits


def physical(path):
    """stored * BSCALE + BZERO in doubles, NaN where an integer stored value is BLANK."""
    with fits.open(path, do_not_scale_image_data=True) as hdul:
        h = hdul[0].header
        stored = hdul[0].data
        v = stored.astype(np.float64) * h.get("BSCALE", 1.0) + h.get("BZERO", 0.0)
        if "BLANK" in h and h["BITPIX"] > 0:
            v[stored == h["BLANK"]] = np.nan
        return v
