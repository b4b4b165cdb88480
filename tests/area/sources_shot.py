# Finds bitmaps in a screenshot of the draw area: for each "BITMAP.rgb W H" given, a line
# "match X Y" where every pixel of the bitmap (RGB rows, row 0 first) equals the screenshot's
# but for the cross-hair (what differs must fit in one small square), else "nomatch".
# Usage: sources_shot.py SHOT.png BITMAP.rgb W H [BITMAP.rgb W H ...]
import sys

import numpy as np
from PIL import Image

CROSS = 25  # the cross-hair's gliph fits in a square this wide

shot = np.asarray(Image.open(sys.argv[1]).convert("RGB"))
H, W = shot.shape[:2]
args = sys.argv[2:]
for at in range(0, len(args) - 2, 3):
    w, h = int(args[at + 1]), int(args[at + 2])
    bmp = np.fromfile(args[at], dtype=np.uint8)[:w * h * 3].reshape(h, w, 3)
    found = None
    if h <= H and w <= W:
        rows, cols = H - h + 1, W - w + 1
        ok = np.ones((rows, cols), dtype=bool)
        for (py, px) in ((0, 0), (0, w - 1), (h - 1, 0), (h - 1, w - 1)):
            ok &= (shot[py:py + rows, px:px + cols] == bmp[py, px]).all(axis=2)
        for y, x in zip(*np.nonzero(ok)):
            ys, xs = np.nonzero((shot[y:y + h, x:x + w] != bmp).any(axis=2))
            if len(xs) == 0 or (xs.max() - xs.min() < CROSS and ys.max() - ys.min() < CROSS):
                found = (x, y)
                break
    print("match %d %d" % found if found else "nomatch")
