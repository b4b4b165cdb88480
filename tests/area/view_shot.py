# Finds a bitmap in a screenshot: prints "match X Y" for the first place where every pixel of
# the bitmap (RGB rows, row 0 first) equals the screenshot's, else "nomatch", and the count of
# distinct colours inside the given canvas rectangle when one is asked for.
# With --box, the bounding box "box X0 Y0 X1 Y1" of what differs from the rectangle's first pixel.
# Usage: view_shot.py SHOT.png BITMAP.rgb W H | view_shot.py SHOT.png --colours|--box X Y W H
import sys

import numpy as np
from PIL import Image

shot = np.asarray(Image.open(sys.argv[1]).convert("RGB"))
if sys.argv[2] == "--colours":
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    part = shot[y:y + h, x:x + w].reshape(-1, 3)
    print("colours", len(np.unique(part, axis=0)))
    sys.exit(0)
if sys.argv[2] == "--box":
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    part = shot[y:y + h, x:x + w]
    ys, xs = np.nonzero((part != part[0, 0]).any(axis=2))
    print("box", xs.min() + x, ys.min() + y, xs.max() + x, ys.max() + y) if len(xs) else print("none")
    sys.exit(0)
w, h = int(sys.argv[3]), int(sys.argv[4])
bmp = np.fromfile(sys.argv[2], dtype=np.uint8)[:w * h * 3].reshape(h, w, 3)
H, W = shot.shape[:2]
if h > H or w > W:
    print("nomatch")
    sys.exit(0)
rows, cols = H - h + 1, W - w + 1
# Candidates by the four corners, then the whole picture.
ok = np.ones((rows, cols), dtype=bool)
for (py, px) in ((0, 0), (0, w - 1), (h - 1, 0), (h - 1, w - 1), (h // 2, w // 2)):
    ok &= (shot[py:py + rows, px:px + cols] == bmp[py, px]).all(axis=2)
for y, x in zip(*np.nonzero(ok)):
    if (shot[y:y + h, x:x + w] == bmp).all():
        print("match", x, y)
        sys.exit(0)
print("nomatch")
