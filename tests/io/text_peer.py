# Reads a text file of one value per line with numpy.loadtxt and compares it bit for bit
# with the doubles of a raw file: "equal N" or the first value that differs.
import sys

import numpy as np

text = np.loadtxt(sys.argv[1], dtype=np.float64).ravel()
raw = np.fromfile(sys.argv[2], dtype="<f8")
if text.shape != raw.shape:
    print("count %d != %d" % (text.size, raw.size))
    sys.exit(1)
same = text.view(np.uint64) == raw.view(np.uint64)
if not same.all():
    i = int(np.argmin(same))
    print("differs at %d: %r != %r" % (i, text[i], raw[i]))
    sys.exit(1)
print("equal %d" % raw.size)
