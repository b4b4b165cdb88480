# Sources of the raw round trip: a 7 x 5 FITS image of every BITPIX (astropy), each with its
# values as little-endian doubles beside it.
#   rawtrip_peer.py DIR     writes b8.fits, b16.fits, ..., b-64.fits and bN.f64
import sys

import numpy as np
from astropy.io import fits

d = sys.argv[1]
r = np.random.RandomState(31)
shape = (5, 7)
kinds = {
    8: r.randint(0, 256, shape).astype(np.uint8),
    16: r.randint(-32768, 32768, shape).astype(">i2"),
    32: r.randint(-2**31, 2**31, shape, dtype=np.int64).astype(">i4"),
    64: (r.randint(-2**52, 2**52, shape, dtype=np.int64)).astype(">i8"),
    -32: (r.standard_normal(shape) * 1e4).astype(">f4"),
    -64: (r.standard_normal(shape) * 1e-7).astype(">f8"),
}
for bitpix, data in kinds.items():
    hdu = fits.PrimaryHDU(data)
    assert hdu.header["BITPIX"] == bitpix
    hdu.writeto("%s/b%d.fits" % (d, bitpix), overwrite=True)
    fits.getdata("%s/b%d.fits" % (d, bitpix)).astype("<f8").tofile("%s/b%d.f64" % (d, bitpix))
