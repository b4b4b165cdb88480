# Files for the load and fault tests of the running program.
#   load_files.py many DIR N       N small files of the four kinds in turn: FITS (astropy), BMP and
#                                  JPEG (Pillow), raw 16-bit data with its service file; their
#                                  names one a line
#   load_files.py big PATH SIDE    a SIDE x SIDE float32 FITS image
import sys

import numpy as np
from astropy.io import fits
from PIL import Image


def many(d, n):
    r = np.random.RandomState(11)
    for i in range(n):
        h, w = 24 + i % 7, 32 + i % 5
        kind = i % 4
        if kind == 0:
            name = "f%03d.fits" % i
            fits.PrimaryHDU((r.standard_normal((h, w)) * 1000).astype(">f4")).writeto(d + "/" + name, overwrite=True)
        elif kind in (1, 2):
            name = "f%03d.%s" % (i, "bmp" if kind == 1 else "jpg")
            rgb = (r.random_sample((h, w, 3)) * 255).astype(np.uint8)
            Image.fromarray(rgb).save(d + "/" + name)
        else:
            name = "f%03d.dat" % i
            (r.standard_normal((h, w)) * 3000).astype("<i2").tofile(d + "/" + name)
            with open(d + "/f%03d.%%dat" % i, "w") as f:
                f.write("  %d  %d\n  0  0\n  BITPIX=16\n" % (w, h))
        print(name)


def big(path, side):
    y, x = np.mgrid[0:side, 0:side]
    fits.PrimaryHDU((x * 0.5 + y * 0.25).astype(">f4")).writeto(path, overwrite=True)


if __name__ == "__main__":
    if sys.argv[1] == "many":
        many(sys.argv[2], int(sys.argv[3]))
    else:
        big(sys.argv[2], int(sys.argv[3]))
