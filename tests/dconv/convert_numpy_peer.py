#!/usr/bin/python3
"""numpy's reading of stored elements (convert_test.cpp): each input file read with its numpy
dtype (byte order included), widened to float64, times scale plus offset, written beside it as
<input>.out in little-endian doubles. Arguments: scale offset (input dtype)..."""
import sys
import warnings

import numpy as np

warnings.simplefilter('ignore')
scale, offset = float(sys.argv[1]), float(sys.argv[2])
args = sys.argv[3:]
for path, dtype in zip(args[0::2], args[1::2]):
    (np.fromfile(path, dtype=dtype).astype(np.float64) * scale + offset).astype('<f8').tofile(path + '.out')
