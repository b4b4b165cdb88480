# Writes FITS files of the kinds astropy makes that hold no image to read, or hold one beside
# something else, into DIR:
#   fits_kinds_peer.py DIR
import sys

import numpy as np
from astropy.io import fits

d = sys.argv[1]
empty = fits.PrimaryHDU()
column = fits.Column(name="a", format="E", array=np.arange(5, dtype=np.float32))
fits.HDUList([empty, fits.BinTableHDU.from_columns([column])]).writeto(d + "/bintable.fits", overwrite=True)
ascii_column = fits.Column(name="b", format="I5", array=np.arange(3))
fits.HDUList([fits.PrimaryHDU(), fits.TableHDU.from_columns([ascii_column])]).writeto(
    d + "/asciitable.fits", overwrite=True)
image = np.arange(64, dtype=np.int16).reshape(8, 8)
fits.HDUList([fits.PrimaryHDU(), fits.CompImageHDU(image)]).writeto(d + "/compressed.fits", overwrite=True)
fits.PrimaryHDU().writeto(d + "/headeronly.fits", overwrite=True)
fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU()]).writeto(d + "/emptyimage.fits", overwrite=True)
# Four groups of a 5 x 3 array each, with two parameters: NAXIS1 = 0, NAXIS2 = 5, NAXIS3 = 3.
groups = fits.GroupData(np.arange(60, dtype=np.float32).reshape(4, 3, 5), parnames=["u", "v"],
                        pardata=[np.arange(4, dtype=np.float32), np.ones(4, dtype=np.float32)], bitpix=-32)
fits.GroupsHDU(groups).writeto(d + "/groups.fits", overwrite=True)
# What still opens: an image with a table after it, and an image with two axes of length 1
# after its plane (NAXIS = 4).
fits.HDUList([fits.PrimaryHDU(np.arange(12, dtype=np.int16).reshape(3, 4)),
              fits.BinTableHDU.from_columns([column])]).writeto(d + "/imagetable.fits", overwrite=True)
fits.PrimaryHDU(np.arange(12, dtype=np.float32).reshape(1, 1, 3, 4)).writeto(d + "/naxis4.fits", overwrite=True)
