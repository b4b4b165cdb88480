# Questions about screenshots of the graph test:
#   star FITS SHOT X0 Y0  -> "star SX SY": the screen point of the file's brightest sample, for a
#                            picture shown at 1:1 with its corner at (X0, Y0) (rows as the file
#                            stores them, or flipped, whichever the screenshot agrees with)
#   curve SHOT X Y W H    -> "curve L T R B PEAKX PEAKY BASE": in the rectangle, the white plot
#                            (its box L T R B), the topmost pixel of the black line (PEAKX, PEAKY)
#                            and the median of the line's topmost row over the columns (BASE);
#                            "none" without a plot or a line
#   line SHOT X Y W H     -> "line TOP BOTTOM": in the rectangle, the white plot's black ink left
#                            of the lens (the plot's left 60 %), its first and last row; "none"
#   ink SHOT X Y W H      -> "ink F": the share F of the rectangle's pixels that differ from its
#                            commonest colour (a page of widgets, or an empty column)
import sys

import numpy as np
from PIL import Image


def grey(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


if sys.argv[1] == "star":
    from astropy.io import fits

    data = fits.getdata(sys.argv[2]).astype(float)
    shot = grey(sys.argv[3])
    x0, y0 = int(sys.argv[4]), int(sys.argv[5])
    h, w = data.shape
    crop = shot[y0:y0 + h, x0:x0 + w, 0].astype(float)
    clipped = np.clip(data, None, np.percentile(data, 99))
    same = np.corrcoef(crop.ravel(), clipped.ravel())[0, 1]
    flip = np.corrcoef(crop.ravel(), clipped[::-1].ravel())[0, 1]
    r, c = np.unravel_index(np.argmax(data), data.shape)
    if flip > same:
        r = h - 1 - r
    print("star", x0 + c, y0 + r)
    sys.exit(0)

def plot(part):
    """The box (l, r, t, b) of the white plot in a part of a screenshot: the columns and rows
    mostly white; None without one."""
    white = (part == 255).all(axis=2)
    cols = np.nonzero(white.mean(axis=0) > 0.5)[0]
    rows = np.nonzero(white.mean(axis=1) > 0.5)[0]
    if not len(cols) or not len(rows):
        return None
    return cols.min(), cols.max(), rows.min(), rows.max()


if sys.argv[1] in ("curve", "line", "ink"):
    shot = grey(sys.argv[2])
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    part = shot[y:y + h, x:x + w]

if sys.argv[1] == "ink":
    flat = part.reshape(-1, 3)
    colours, counts = np.unique(flat, axis=0, return_counts=True)
    print("ink %.4f" % (1.0 - counts.max() / float(len(flat))))
    sys.exit(0)

if sys.argv[1] in ("curve", "line"):
    box = plot(part)
    if box is None:
        print("none")
        sys.exit(0)
    l, r, t, b = box
    black = (part == 0).all(axis=2)

if sys.argv[1] == "line":
    ys = np.nonzero(black[t:b + 1, l:l + int(0.6 * (r - l))].any(axis=1))[0]
    if not len(ys):
        print("none")
        sys.exit(0)
    print("line", y + t + ys.min(), y + t + ys.max())
    sys.exit(0)

if sys.argv[1] == "curve":
    line = black[t:b + 1, l:r + 1]
    tops = [np.nonzero(line[:, i])[0].min() for i in range(line.shape[1]) if line[:, i].any()]
    if not tops:
        print("none")
        sys.exit(0)
    ys, xs = np.nonzero(line)
    k = np.argmin(ys)
    print("curve", x + l, y + t, x + r, y + b, x + l + xs[k], y + t + ys[k], y + t + int(np.median(tops)))
    sys.exit(0)

print("unknown question")
sys.exit(2)
