# The picture and the screenshot reader of the object tests.
#   objects_shot.py stars OUT.fits
#       a 200 x 150 float picture, sky 100, with two round stars at (60, 50) and (140, 100)
#   objects_shot.py marks SHOT.png X Y W H
#       inside the rectangle, the middle of the red marker's pixels (its circle and centre) and
#       the middle of the black pixels (a bright star under an inverting box):
#       "marks RX RY SX SY SW" (SW the star's width), or "nomarks" / "nostar"
#   objects_shot.py diff A.png B.png X Y W H
#       the bounding box of what differs between two screenshots inside the rectangle:
#       "box X0 Y0 X1 Y1" or "none"
import sys

import numpy as np


def load(path):
    from PIL import Image
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def stars(out):
    from astropy.io import fits
    y, x = np.mgrid[0:150, 0:200].astype(float)
    img = np.full(x.shape, 100.0)
    for cx, cy, a in ((60, 50, 3000.0), (140, 100, 2000.0)):
        img += a * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 2.0 ** 2))
    fits.PrimaryHDU(img.astype(np.float32)).writeto(out, overwrite=True)


def middle(mask, x, y):
    ys, xs = np.nonzero(mask)
    return (x + (xs.min() + xs.max()) / 2.0, y + (ys.min() + ys.max()) / 2.0, xs.max() - xs.min() + 1)


def marks(shot, x, y, w, h):
    part = shot[y:y + h, x:x + w]
    red = (part[:, :, 0] > 200) & (part[:, :, 1] < 50) & (part[:, :, 2] < 50)
    black = (part < 20).all(axis=2)
    if not red.any():
        return "nomarks"
    if not black.any():
        return "nostar"
    rx, ry, _ = middle(red, x, y)
    sx, sy, sw = middle(black, x, y)
    return "marks %.1f %.1f %.1f %.1f %d" % (rx, ry, sx, sy, sw)


def main():
    what = sys.argv[1]
    if what == "stars":
        stars(sys.argv[2])
        print("made")
    elif what == "marks":
        print(marks(load(sys.argv[2]), *(int(v) for v in sys.argv[3:7])))
    elif what == "diff":
        a, b = load(sys.argv[2]), load(sys.argv[3])
        x, y, w, h = (int(v) for v in sys.argv[4:8])
        ys, xs = np.nonzero((a[y:y + h, x:x + w] != b[y:y + h, x:x + w]).any(axis=2))
        print("box", xs.min() + x, ys.min() + y, xs.max() + x, ys.max() + y) if len(xs) else print("none")


main()
