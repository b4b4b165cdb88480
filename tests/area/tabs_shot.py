# Finds the tabs of the data-list strip in a screenshot: along one row, the runs of pixels that
# differ from the strip's ground (the colour at the row's end), at least MIN wide, as
# "tabs N X0-X1 X0-X1 ..." (a run touching the row's start is not a tab).
# Usage: tabs_shot.py SHOT.png Y X_START X_END
import sys

import numpy as np
from PIL import Image

MIN = 10

shot = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
y, x0, x1 = (int(v) for v in sys.argv[2:5])
row = shot[y, x0:x1 + 1]
inked = (row != row[-1]).any(axis=1)
runs, start = [], None
for i, on in enumerate(list(inked) + [False]):
    if on and start is None:
        start = i
    elif not on and start is not None:
        if start > 0 and i - start >= MIN:
            runs.append((x0 + start, x0 + i - 1))
        start = None
print("tabs %d %s" % (len(runs), " ".join("%d-%d" % r for r in runs)))
