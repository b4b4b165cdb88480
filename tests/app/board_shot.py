# Reads a screenshot of the board for the panel tests.
#   board_shot.py SHOT.png --tinted X Y W H   pixels of the rectangle whose channels differ (not grey)
#   board_shot.py SHOT.png --ink X Y W H      "ink X0 X1": the columns that differ from the rectangle's
#                                             first pixel ("ink none" when nothing does)
#   board_shot.py SHOT.png --edges X Y W H    "edges yes" when a widget spans the rectangle: its left and
#                                             right columns are alike and mostly unlike the ground two
#                                             pixels left of it, else "edges no"
import sys

import numpy as np
from PIL import Image

shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
x, y, w, h = (int(v) for v in sys.argv[3:7])
part = shot[y:y + h, x:x + w]
if sys.argv[2] == "--tinted":
    print("tinted", int(((part[:, :, 0] != part[:, :, 1]) | (part[:, :, 1] != part[:, :, 2])).sum()))
elif sys.argv[2] == "--ink":
    cols = np.nonzero((part != part[0, 0]).any(axis=2).any(axis=0))[0]
    print("ink", cols.min() + x, cols.max() + x) if len(cols) else print("ink none")
elif sys.argv[2] == "--edges":
    left, right, ground = part[:, 0], part[:, -1], shot[y:y + h, x - 2]
    spans = (left == right).all() and (left != ground).any(axis=1).mean() > 0.5
    print("edges yes" if spans else "edges no")
else:
    sys.exit("unknown mode " + sys.argv[2])
