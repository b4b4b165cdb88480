# Reads screenshots of the draw area for the mouse tests.
#   mouse_shot.py lens SHOT.png PX PY
#       finds the lens (its frame colour) and the offset (DX, DY) at which its magnified cells
#       equal the screen around the pointer (PX, PY): "lens DX DY FRACTION", or "nolens"
#   mouse_shot.py diff A.png B.png X Y W H
#       the bounding box of what differs between two screenshots inside the rectangle:
#       "box X0 Y0 X1 Y1" or "none"
#   mouse_shot.py count SHOT.png R G B X Y W H
#       the number of pixels of one colour inside the rectangle: "count N"
#   mouse_shot.py handles SHOT.png X Y W H
#       the centres of the select box's handles (their blue middles) inside the rectangle:
#       "handles X,Y X,Y ..." or "none"
import sys

import numpy as np
from PIL import Image

FRAME = np.array([176, 176, 196])  # the lens frame, (0.69, 0.69, 0.77)
ZOOM = 6                            # the default lens zoom and size
SIZE = 24


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def lens(shot, px, py):
    on = (np.abs(shot - FRAME).sum(axis=2) <= 3)
    cols = np.nonzero(on.sum(axis=0) >= 100)[0]
    rows = np.nonzero(on.sum(axis=1) >= 100)[0]
    if len(cols) < 2 or len(rows) < 2:
        return "nolens"
    left, top = cols.min(), rows.min()
    inner = shot[top + 1:top + 1 + SIZE * ZOOM, left + 1:left + 1 + SIZE * ZOOM]
    cells = inner[ZOOM // 2::ZOOM, ZOOM // 2::ZOOM][:SIZE, :SIZE]
    # The centre cross is drawn inverted over the middle rows and columns: left out.
    keep = np.ones((SIZE, SIZE), dtype=bool)
    keep[SIZE // 2 - 3:SIZE // 2 + 3, :] = False
    keep[:, SIZE // 2 - 3:SIZE // 2 + 3] = False
    best = (-1.0, 0, 0)
    for dy in range(-4, 5):
        for dx in range(-4, 5):
            y0, x0 = py + dy - SIZE // 2, px + dx - SIZE // 2
            block = shot[y0:y0 + SIZE, x0:x0 + SIZE]
            if block.shape != cells.shape:
                continue
            same = (block == cells).all(axis=2)[keep].mean()
            if same > best[0]:
                best = (same, dx, dy)
    return "lens %d %d %.3f" % (best[1], best[2], best[0])


def main():
    what = sys.argv[1]
    if what == "lens":
        print(lens(load(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])))
    elif what == "diff":
        a, b = load(sys.argv[2]), load(sys.argv[3])
        x, y, w, h = (int(v) for v in sys.argv[4:8])
        ys, xs = np.nonzero((a[y:y + h, x:x + w] != b[y:y + h, x:x + w]).any(axis=2))
        print("box", xs.min() + x, ys.min() + y, xs.max() + x, ys.max() + y) if len(xs) else print("none")
    elif what == "handles":
        shot = load(sys.argv[2])
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        blue = (np.abs(shot[y:y + h, x:x + w] - np.array([0, 0, 229])).sum(axis=2) <= 3)
        found = []
        seen = np.zeros_like(blue)
        for yy, xx in zip(*np.nonzero(blue)):
            if seen[yy, xx]:
                continue
            # A handle's middle is a small square: its run to the right and down.
            x1 = xx
            while x1 + 1 < blue.shape[1] and blue[yy, x1 + 1]:
                x1 += 1
            y1 = yy
            while y1 + 1 < blue.shape[0] and blue[y1 + 1, xx]:
                y1 += 1
            seen[yy:y1 + 1, xx:x1 + 1] = True
            if x1 - xx >= 2 and y1 - yy >= 2:
                found.append("%d,%d" % (x + (xx + x1) // 2, y + (yy + y1) // 2))
        print("handles " + " ".join(found) if found else "none")
    elif what == "count":
        shot = load(sys.argv[2])
        colour = np.array([int(v) for v in sys.argv[3:6]])
        x, y, w, h = (int(v) for v in sys.argv[6:10])
        print("count", int((shot[y:y + h, x:x + w] == colour).all(axis=2).sum()))


main()
