# astropy.wcs against the sky coordinates of pictures the program saved turned or flipped.
#   wcs_saves_peer.py make DIR
#       64 x 48 pictures whose every pixel holds its index (x + 64 y): cd.fits with a CD matrix,
#       sip.fits with a CD matrix and SIP polynomials of order 2 (RA---TAN-SIP)
#   wcs_saves_peer.py check SRC OUT
#       OUT holds SRC's pixels moved (a flip or a quarter turn): where each came from is read
#       from its index. Prints "NAME ok WxH" when that move is one affine map of every pixel and, at
#       25 pixels of OUT, the world coordinates of OUT's WCS taken back to SRC's pixels by SRC's
#       WCS are the pixel's source position within 1e-3 pixel; else what differs. A SIP source
#       is compared without its polynomials, and OUT must hold no SIP card, no "-SIP" type and a
#       HISTORY card that names SIP.
#   wcs_saves_peer.py same A B
#       "same" when the linear WCS cards of A and B hold the same values, else the first that
#       differs.
import os
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS

# The pictures and the SIP checks are those of the processed saves' peer.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "view"))
from wcs_save_peer import W, picture, sip_dropped  # noqa: E402


def make(d):
    os.makedirs(d, exist_ok=True)
    for name, sip in (("cd.fits", False), ("sip.fits", True)):
        h = fits.PrimaryHDU(picture())
        suffix = "-SIP" if sip else ""
        for k, v in (("CTYPE1", "RA---TAN" + suffix), ("CTYPE2", "DEC--TAN" + suffix), ("CRVAL1", 150.11),
                     ("CRVAL2", 2.205), ("CRPIX1", 30.5), ("CRPIX2", 20.25), ("CD1_1", -2.7e-4),
                     ("CD1_2", 3.1e-5), ("CD2_1", 2.9e-5), ("CD2_2", 2.75e-4)):
            h.header[k] = v
        if sip:
            h.header["A_ORDER"] = 2
            h.header["B_ORDER"] = 2
            for k, v in (("A_0_2", 2e-5), ("A_1_1", -1.5e-5), ("A_2_0", 3e-5), ("B_0_2", -1e-5),
                         ("B_1_1", 2.5e-5), ("B_2_0", 1e-5)):
                h.header[k] = v
        h.writeto(os.path.join(d, name), overwrite=True)


def check(src, out):
    problems = []
    with fits.open(src) as s, fits.open(out) as o:
        sh, oh, data = s[0].header, o[0].header, o[0].data.astype(np.int64)
        # Each pixel's source position (FITS pixel coordinates) from its index, and the one
        # affine map they all follow.
        gy, gx = np.mgrid[1 : data.shape[0] + 1, 1 : data.shape[1] + 1]
        at = np.stack([gx.ravel(), gy.ravel(), np.ones(gx.size)], axis=1)
        came = np.stack([data.ravel() % W + 1, data.ravel() // W + 1], axis=1).astype(np.float64)
        fit = np.linalg.lstsq(at, came, rcond=None)[0]
        if np.abs(at @ fit - came).max() > 1e-6:
            problems.append("the pixels were not moved by one map")
        sip = "A_ORDER" in sh
        if sip:
            problems += sip_dropped(oh)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            ws, wo = WCS(sh), WCS(oh)
        if sip:
            ws.sip = None
        px = np.array([[x, y, 1.0] for y in np.linspace(1, data.shape[0], 5) for x in np.linspace(1, data.shape[1], 5)])
        back = ws.all_world2pix(wo.all_pix2world(px[:, :2], 1), 1)
        err = np.abs(back - px @ fit).max()
        if not err < 1e-3:
            problems.append("WCS off by %.3g pixels" % err)
    size = "%dx%d" % (data.shape[1], data.shape[0])
    print("%s %s" % (os.path.basename(out), "ok " + size if not problems else "; ".join(problems)))


def same(a, b):
    ha, hb = fits.getheader(a), fits.getheader(b)
    for k in ("CRPIX1", "CRPIX2", "CD1_1", "CD1_2", "CD2_1", "CD2_2"):
        if ha.get(k) != hb.get(k):
            print("%s: %r, %r" % (k, ha.get(k), hb.get(k)))
            return
    print("same")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "same":
        same(sys.argv[2], sys.argv[3])
    else:
        check(sys.argv[2], sys.argv[3])
