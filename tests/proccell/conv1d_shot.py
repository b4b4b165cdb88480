# Compares two screenshots of the draw area for the processing panels' end-to-end tests.
#   conv1d_shot.py A.png B.png X Y W H   "diff N MEAN_A MEAN_B": the pixels of the rectangle that
#                                        differ, and the mean grey level of each
import sys

import numpy as np
from PIL import Image

x, y, w, h = (int(v) for v in sys.argv[3:7])
a, b = (np.asarray(Image.open(p).convert("RGB")).astype(int)[y:y + h, x:x + w] for p in sys.argv[1:3])
print("diff", int((a != b).any(axis=2).sum()), "%.2f" % a.mean(), "%.2f" % b.mean())
