# astropy.wcs against the sky coordinates of saved processed pictures.
#   wcs_save_peer.py make DIR
#       64 x 48 pictures whose every pixel holds its index (x + 64 y), with a celestial WCS:
#       cd.fits (a CD matrix, and an alternate WCS A of PC and CDELT), crota.fits (CDELT and
#       CROTA2), sip.fits (a CD matrix with SIP polynomials of order 2)
#   wcs_save_peer.py check SRC OUT XX XY X0 YX YY Y0
#       OUT was resampled from SRC by the map u = XX x + XY y + X0, v = YX x + YY y + Y0
#       (positions from the first pixel's corner). Prints "NAME ok" when every output pixel
#       whose mapped position lies in a source pixel (not on its edge) holds that pixel's
#       index, and at 25 output pixels the world coordinates of each WCS of OUT, taken back to
#       SRC's pixels by SRC's WCS, are the mapped position within 1e-3 pixel; else what differs.
#       A SIP source is compared without its polynomials, and OUT must hold no SIP card, no
#       "-SIP" type and a HISTORY card that names SIP.
import os
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS

W, H = 64, 48


def picture():
    return (np.arange(W)[None, :] + W * np.arange(H)[:, None]).astype(">i4")


def celestial(h, key=""):
    h["CTYPE1" + key] = "RA---TAN"
    h["CTYPE2" + key] = "DEC--TAN"
    h["CRVAL1" + key] = 150.11
    h["CRVAL2" + key] = 2.205
    h["CRPIX1" + key] = 30.5
    h["CRPIX2" + key] = 20.25
    h["CUNIT1" + key] = "deg"
    h["CUNIT2" + key] = "deg"


def make(d):
    os.makedirs(d, exist_ok=True)
    h = fits.PrimaryHDU(picture())
    celestial(h.header)
    for k, v in (("CD1_1", -2.7e-4), ("CD1_2", 3.1e-5), ("CD2_1", 2.9e-5), ("CD2_2", 2.75e-4)):
        h.header[k] = v
    # An alternate, linear system of PC and CDELT.
    h.header["WCSNAMEA"] = "detector"
    h.header["CTYPE1A"] = "DETX"
    h.header["CTYPE2A"] = "DETY"
    h.header["CRPIX1A"] = 1.0
    h.header["CRPIX2A"] = 1.0
    h.header["CRVAL1A"] = 100.0
    h.header["CRVAL2A"] = 200.0
    h.header["CDELT1A"] = 0.015
    h.header["CDELT2A"] = 0.02
    h.header["PC1_2A"] = 0.25
    h.writeto(d + "/cd.fits", overwrite=True)

    h = fits.PrimaryHDU(picture())
    celestial(h.header)
    h.header["CDELT1"] = -2.8e-4
    h.header["CDELT2"] = 2.6e-4
    h.header["CROTA2"] = 12.5
    h.writeto(d + "/crota.fits", overwrite=True)

    h = fits.PrimaryHDU(picture())
    celestial(h.header)
    h.header["CTYPE1"] = "RA---TAN-SIP"
    h.header["CTYPE2"] = "DEC--TAN-SIP"
    for k, v in (("CD1_1", -2.7e-4), ("CD1_2", 0.0), ("CD2_1", 0.0), ("CD2_2", 2.7e-4)):
        h.header[k] = v
    h.header["A_ORDER"] = 2
    h.header["B_ORDER"] = 2
    for k, v in (("A_0_2", 2e-5), ("A_1_1", -1.5e-5), ("A_2_0", 3e-5), ("B_0_2", -1e-5), ("B_1_1", 2.5e-5),
                 ("B_2_0", 1e-5)):
        h.header[k] = v
    h.writeto(d + "/sip.fits", overwrite=True)


def systems(header):
    keys = [""] + [chr(c) for c in range(ord("A"), ord("Z") + 1) if "CTYPE1" + chr(c) in header]
    return keys


def sip_dropped(oh):
    """What is wrong with header OH of a picture saved from a SIP source, which must hold no SIP
    card, no "-SIP" type and a HISTORY card that names SIP."""
    problems = []
    left = [k for k in oh if k.split("_")[0] in ("A", "B", "AP", "BP")]
    if left:
        problems.append("SIP cards kept: %s" % " ".join(left))
    if any("-SIP" in str(oh.get("CTYPE%d" % i, "")) for i in (1, 2)):
        problems.append("a type still says SIP")
    if not any("SIP" in str(t) for t in oh.get("HISTORY", [])):
        problems.append("no HISTORY card names SIP")
    return problems


def check(src, out, m):
    name = os.path.basename(out)
    problems = []
    with fits.open(src) as s, fits.open(out) as o:
        sh, oh = s[0].header, o[0].header
        data = o[0].data
        oh_w, oh_h = oh["NAXIS1"], oh["NAXIS2"]
        xx, xy, x0, yx, yy, y0 = m
        # FITS pixel coordinates (1 at the first pixel's middle) of the map.
        a = np.array([[xx, xy], [yx, yy]])
        c = np.array([x0 + 0.5 - 0.5 * (xx + xy), y0 + 0.5 - 0.5 * (yx + yy)])

        def mapped(px):
            return px @ a.T + c

        # The data: each output pixel is the source pixel its mapped position lies in.
        gy, gx = np.mgrid[1 : oh_h + 1, 1 : oh_w + 1]
        p = mapped(np.stack([gx.ravel(), gy.ravel()], axis=1).astype(np.float64))
        inside = (p[:, 0] > 0.5) & (p[:, 0] < W + 0.5) & (p[:, 1] > 0.5) & (p[:, 1] < H + 0.5)
        frac = np.abs((p - 0.5) - np.round(p - 0.5))
        sure = inside & (frac[:, 0] > 1e-3) & (frac[:, 1] > 1e-3)
        ix = np.floor(p[:, 0] - 0.5).astype(np.int64)
        iy = np.floor(p[:, 1] - 0.5).astype(np.int64)
        want = ix + W * iy
        got = data.ravel().astype(np.int64)
        bad = sure & (got != want)
        if bad.any():
            i = int(np.argmax(bad))
            problems.append("data at %d,%d: %d, mapped to %.3f,%.3f (%d)" % (gx.ravel()[i], gy.ravel()[i], got[i],
                                                                          p[i, 0], p[i, 1], want[i]))
        if sure.sum() < oh_w * oh_h // 4:
            problems.append("only %d pixels checked" % sure.sum())

        sip = "A_ORDER" in sh
        if sip:
            problems += sip_dropped(oh)
        # 25 output pixels over the whole picture, corners included.
        px = np.array([[x, y] for y in np.linspace(1, oh_h, 5) for x in np.linspace(1, oh_w, 5)])
        for key in systems(sh):
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                ws, wo = WCS(sh, key=key or " "), WCS(oh, key=key or " ")
            if sip:
                ws.sip = None
            back = ws.all_world2pix(wo.all_pix2world(px, 1), 1)
            err = np.abs(back - mapped(px)).max()
            if not err < 1e-3:
                problems.append("WCS%s off by %.3g pixels" % (" " + key if key else "", err))
    print("%s %s" % (name, "ok" if not problems else "; ".join(problems)))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        check(sys.argv[2], sys.argv[3], [float(v) for v in sys.argv[4:10]])
