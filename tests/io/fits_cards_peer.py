# Prints the values astropy reads for the keywords named after the FITS file, one
# "KEY=value" line each ("KEY absent" when the header has none).
import sys

from astropy.io import fits

h = fits.getheader(sys.argv[1])
for key in sys.argv[2:]:
    print("%s=%s" % (key, h[key]) if key in h else "%s absent" % key)
