# Peer of the slice and statistic saves.
#   slicesave_peer.py make FILE
#       a 120 x 90 16-bit FITS (astropy) with BSCALE 0.25 and BZERO -10 whose physical values grow
#       along x and stay the same down a column: a profile across it is a run of a row whatever
#       band the line has
#   slicesave_peer.py read SAVED OUT.f64
#       the values of a saved file as numpy and astropy read it (binary vectors and raw data as
#       the script file beside them describes them, text with numpy, FITS with astropy), as
#       little-endian doubles; prints "values N"
#   slicesave_peer.py profile SRC VALUES.f64
#       "profile X0 N" when the values are the physical values of a row from X0 on, else "mismatch"
#   slicesave_peer.py histogram SRC VALUES.f64 X0 X1 H
#       the box of columns [x0, x1) and h rows near the guess whose histogram the values are:
#       "histogram X0 X1 H", else "nomatch". Bins: width by the square-root rule, from the
#       smallest sample, each taking the samples below its upper edge.
import math
import os
import re
import sys

import numpy as np
from astropy.io import fits

W, H = 120, 90


def physical_row(src):
    return fits.getdata(src)[0].astype(np.float64)


def make(path):
    x = np.arange(W)
    stored = np.tile((x * x + 3 * x).astype(">i2"), (H, 1))
    hdu = fits.PrimaryHDU(stored)
    hdu.header["BSCALE"] = 0.25
    hdu.header["BZERO"] = -10.0
    hdu.writeto(path, overwrite=True)


def script_keys(saved):
    base = os.path.splitext(saved)[0]
    with open(base + ".fs") as f:
        text = f.read()
    return {k: int(v) for k, v in re.findall(r"(SIZEX|SIZEY|FRAMES|BITPIX|BYTESWAP|UNSIGNED)=(-?\d+)", text)}


def dtype_of(keys):
    bitpix, swap, unsigned = keys["BITPIX"], keys.get("BYTESWAP", 0), keys.get("UNSIGNED", 0)
    kind = {8: "u1" if unsigned else "i1", 16: "u2" if unsigned else "i2", 32: "u4" if unsigned else "i4",
            64: "u8" if unsigned else "i8", -32: "f4", -64: "f8"}[bitpix]
    return np.dtype((">" if swap else "<") + kind)


def read(saved):
    ext = os.path.splitext(saved)[1].lower()
    if ext == ".txt":
        return np.loadtxt(saved, dtype=np.float64, ndmin=1)
    if ext in (".fits", ".fts", ".fit"):
        return fits.getdata(saved).astype(np.float64).ravel()
    keys = script_keys(saved)
    dt = dtype_of(keys)
    raw = open(saved, "rb").read()
    if ext == ".bvc":
        # Each record: its 16-bit row number, then a row of SIZEX samples.
        width = keys["SIZEX"]
        record = 2 + width * dt.itemsize
        assert len(raw) % record == 0, (len(raw), record)
        rows = []
        for r in range(len(raw) // record):
            at = r * record
            assert int.from_bytes(raw[at : at + 2], "little") == r & 0xFFFF
            rows.append(np.frombuffer(raw[at + 2 : at + record], dtype=dt))
        return np.concatenate(rows).astype(np.float64)
    return np.frombuffer(raw, dtype=dt).astype(np.float64)


def profile(src, values):
    row = physical_row(src)
    n = len(values)
    for x0 in range(0, W - n + 1):
        if np.array_equal(row[x0 : x0 + n], values):
            return "profile %d %d" % (x0, n)
    return "mismatch %s" % values[:6]


def histogram_of(samples):
    s = np.sort(samples)
    n = len(s)
    lo, hi = s[0], s[-1]
    rng = hi - lo
    if rng == 0:
        return np.array([float(n)])
    h = rng * math.sqrt(1.0 / n)
    if h > 1:
        h = math.trunc(h)
    width = min(h, 0.2 * rng) if rng < n * h else 1.02 * rng / n
    bins = int(math.ceil(rng / width) + 1)
    out, at, edge = [], 0, lo
    for _ in range(bins):
        edge += width
        end = int(np.searchsorted(s, edge, side="left"))
        out.append(float(end - at))
        at = end
        if at == n:
            break
    return np.array(out)


def histogram(src, values, gx0, gx1, gh):
    row = physical_row(src)
    for x0 in range(max(0, gx0 - 3), gx0 + 4):
        for x1 in range(x0 + 1, min(W, gx1 + 3) + 1):
            if abs(x1 - gx1) > 3:
                continue
            for h in range(max(1, gh - 3), gh + 4):
                if np.array_equal(histogram_of(np.tile(row[x0:x1], h)), values):
                    return "histogram %d %d %d" % (x0, x1, h)
    return "nomatch %s" % values[:6]


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "read":
        v = read(sys.argv[2])
        v.astype("<f8").tofile(sys.argv[3])
        print("values %d" % len(v))
    elif cmd == "profile":
        print(profile(sys.argv[2], np.fromfile(sys.argv[3], dtype="<f8")))
    elif cmd == "histogram":
        g = [int(a) for a in sys.argv[4:7]]
        print(histogram(sys.argv[2], np.fromfile(sys.argv[3], dtype="<f8"), *g))
    else:
        raise SystemExit("unknown command " + cmd)


main()
