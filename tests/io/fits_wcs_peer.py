# astropy.wcs against the world coordinate cards the FITS writer rewrote for a pixel map.
#   fits_wcs_peer.py SRC OUT XX XY X0 YX YY Y0 [ABSENT...]
#       OUT holds SRC's picture resampled by the map u = XX x + XY y + X0, v = YX x + YY y + Y0
#       (positions from the first pixel's corner). For every coordinate system of OUT (the
#       primary one and the lettered ones), at 25 pixels of OUT its world coordinates taken back
#       to SRC's pixels by SRC's system of the same letter must be the mapped position within
#       1e-3 pixel (further pixel axes stay at their second pixel); the keywords ABSENT must not
#       be in OUT. Prints the systems compared ("ok ' ' A") or what differs.
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS


def main():
    src, out = sys.argv[1], sys.argv[2]
    xx, xy, x0, yx, yy, y0 = (float(v) for v in sys.argv[3:9])
    absent = sys.argv[9:]
    sh, oh = fits.getheader(src), fits.getheader(out)
    # Lookup tables live in extensions these files do not have: astropy reads none without them.
    for k in list(sh):
        if k.startswith(("CPDIS", "CPERR", "CQDIS", "CQERR", "D2IM")) or k[:2] in ("DP", "DQ"):
            del sh[k]
    a = np.array([[xx, xy], [yx, yy]])
    c = np.array([x0 + 0.5 - 0.5 * (xx + xy), y0 + 0.5 - 0.5 * (yx + yy)])
    px = np.array([[x, y] for y in np.linspace(1, oh["NAXIS2"], 5) for x in np.linspace(1, oh["NAXIS1"], 5)])
    want = px @ a.T + c
    problems, systems = [], []
    for key in [" "] + [chr(k) for k in range(ord("A"), ord("Z") + 1)]:
        if key != " " and "CTYPE1" + key not in oh:
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            ws, wo = WCS(sh, key=key), WCS(oh, key=key)
        # Pixel axes past the picture's two at their second pixel, where their scale shows.
        full = np.column_stack([px] + [np.full(len(px), 2.0)] * (wo.naxis - 2))
        back = ws.all_world2pix(wo.all_pix2world(full, 1), 1)
        err = max(np.abs(back[:, :2] - want).max(), np.abs(back[:, 2:] - 2.0).max(initial=0.0))
        systems.append("'%s'" % key if key == " " else key)
        if not err < 1e-3:
            problems.append("system %s off by %.3g pixels" % (key, err))
    problems += ["%s kept" % k for k in absent if k in oh]
    print("; ".join(problems) if problems else "ok " + " ".join(systems))


main()
