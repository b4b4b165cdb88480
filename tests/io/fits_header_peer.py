# Prints what astropy reads of a FITS file the writer made: the cards the test looks at,
# the cards that must be absent, and the physical values.
import sys

from astropy.io import fits

with fits.open(sys.argv[1]) as hdul:
    h = hdul[0].header
    print("BITPIX=%d" % h["BITPIX"])
    print("BZERO=%s" % repr(h["BZERO"]))
    print("BZERO.comment=%s" % h.comments["BZERO"])
    print("DATAMAX=%s" % repr(h["DATAMAX"]))
    print("DATAMIN=%s" % repr(h["DATAMIN"]))
    print("DATE-OBS=%s" % h["DATE-OBS"])
    print("OBJECT=%s" % h["OBJECT"])
    print("COMMENT=%s" % " / ".join(str(c) for c in h["COMMENT"]))
    print("HISTORY=%s" % " / ".join(str(c) for c in h["HISTORY"]))
    print("absent=%s" % " ".join(k for k in ("NAXIS3", "CHECKSUM", "BLANK") if k not in h))
    data = hdul[0].data
    print("data=%s" % " ".join("%g" % x for x in data.ravel()))
