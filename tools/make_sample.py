#!/usr/bin/python3
"""Writes the bundled sample: a small synthetic star field as a 16-bit FITS image."""
import sys

import numpy as np
from astropy.io import fits

out = sys.argv[1] if len(sys.argv) > 1 else "samples/starfield.fits"
rng = np.random.default_rng(1932)
h, w = 256, 256
y, x = np.mgrid[0:h, 0:w]
img = 900.0 + 40.0 * np.sin(x / 37.0) * np.cos(y / 53.0)
for _ in range(60):
    cx, cy = rng.uniform(0, w), rng.uniform(0, h)
    flux = rng.lognormal(10.0, 1.0)
    sigma = rng.uniform(1.2, 2.5)
    img += flux / (2 * np.pi * sigma**2) * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * sigma**2))
img += rng.normal(0.0, 12.0, img.shape)
data = np.clip(img, -32768, 32767).astype(">i2")
hdu = fits.PrimaryHDU(data)
hdu.header["OBJECT"] = ("Synthetic field", "made by tools/make_sample.py")
hdu.header["BUNIT"] = "ADU"
hdu.header["BSCALE"] = 1.0
hdu.header["BZERO"] = 0.0
hdu.header["DATAMIN"] = float(data.min())
hdu.header["DATAMAX"] = float(data.max())
hdu.writeto(out, overwrite=True)
