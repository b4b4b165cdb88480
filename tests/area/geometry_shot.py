# The peer of the view geometry tests: makes their files and answers questions about screenshots.
#   make FITS BVC            -> a 120 x 90 16-bit FITS whose sample at column x, row y is
#                               x + 200 y (astropy), and a vector file of one curve (no side file)
#   stats FITS X0 Y0 X1 Y1   -> "count N min A max B mean C" of the samples in columns X0..X1 and
#                               rows Y0..Y1 (numpy)
#   ticks SHOT x|y AT FROM TO -> "ticks P ..." the positions of the rulers' major ticks, the
#                               light grey (181, 181, 181) across row AT (x) or down column AT (y)
#                               from FROM to TO
#   crops SHOT X,Y,W,H ...   -> one digest of the pixels of each box, in a line
#   share SHOT X Y W H R G B -> "share F": the part of the box's pixels of that colour
#   clear                    -> empties the clipboard (xclip keeps serving it, holding none of
#                               the caller's descriptors)
import hashlib
import sys

import numpy as np


def shot(path):
    from PIL import Image

    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def sample_grid():
    y, x = np.mgrid[0:90, 0:120]
    return (x + 200 * y).astype(np.int16)


what = sys.argv[1]
if what == "make":
    from astropy.io import fits

    fits.PrimaryHDU(sample_grid()).writeto(sys.argv[2], overwrite=True)
    # A record: its 16-bit row number, then the row's samples (16-bit, the format's default).
    curve = (1000 + 500 * np.sin(np.arange(200) / 10.0)).astype("<i2")
    with open(sys.argv[3], "wb") as f:
        f.write(np.uint16(0).tobytes() + curve.tobytes())
elif what == "stats":
    from astropy.io import fits

    data = fits.getdata(sys.argv[2]).astype(float)
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    part = data[y0:y1 + 1, x0:x1 + 1]
    print("count %d min %.10g max %.10g mean %.10g" % (part.size, part.min(), part.max(), part.mean()))
elif what == "ticks":
    img = shot(sys.argv[2])
    at, lo, hi = (int(v) for v in sys.argv[4:7])
    line = img[at, lo:hi] if sys.argv[3] == "x" else img[lo:hi, at]
    grey = np.nonzero((line == 181).all(axis=1))[0] + lo
    print("ticks", *grey)
elif what == "crops":
    img = shot(sys.argv[2])
    out = []
    for box in sys.argv[3:]:
        x, y, w, h = (int(v) for v in box.split(","))
        out.append(hashlib.md5(np.ascontiguousarray(img[y:y + h, x:x + w]).astype(np.uint8).tobytes()).hexdigest())
    print(*out)
elif what == "share":
    img = shot(sys.argv[2])
    x, y, w, h, r, g, b = (int(v) for v in sys.argv[3:10])
    part = img[y:y + h, x:x + w]
    print("share %.4f" % ((part == (r, g, b)).all(axis=2).mean()))
elif what == "clear":
    import subprocess

    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"", close_fds=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
else:
    sys.exit("unknown question " + what)
