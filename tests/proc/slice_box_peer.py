# The statistics of a box of samples that holds undefined values and infinities, by numpy's
# NaN-aware functions over the finite samples (slice_stat_test.cpp runs zprobe stats on the same):
#   slice_box_peer.py F64 W H   -> "COUNT MIN MAX FLUX MEAN MEDIAN"
import sys

import numpy as np

w, h = int(sys.argv[2]), int(sys.argv[3])
v = np.fromfile(sys.argv[1], dtype="<f8").reshape(h, w).copy()
v[np.isinf(v)] = np.nan
print("%d %r %r %r %r %r" % (np.count_nonzero(~np.isnan(v)), float(np.nanmin(v)), float(np.nanmax(v)),
                             float(np.nansum(v)), float(np.nanmean(v)), float(np.nanmedian(v))))
