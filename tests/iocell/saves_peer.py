# Peers of the saves from the processing stage and the screen.
#   saves_peer.py make PATH          a 200 x 150 FITS of 16-bit values with BSCALE 2 and BZERO -100
#                                    and one bright spot off the centre (astropy)
#   saves_peer.py check ORIG SPEC... each SPEC is KIND:PATH, KIND rot90 (numpy's rot90 of ORIG),
#                                    scale2 (each pixel of ORIG twice along each axis) or screen
#                                    (every screen file holds the same values, levels that rise
#                                    with the values of ORIG's rot90); PATH is a FITS,
#                                    raw (.raw, read through its script file) or text (.txt, read
#                                    by numpy) file, PATH.f64 the program's reading of it. Prints
#                                    "NAME ok WxH" or what differs, one line per file.
# Every file is also held to its side files: the script's sizes and MIN/MAX and the service
# file's range (mean - 2 deviations, mean + 4 deviations) are those of the values in the file.
import glob
import os
import re
import sys

import numpy as np
from astropy.io import fits


def make(path):
    y, x = np.mgrid[0:150, 0:200]
    raw = ((x * 7 + y * 13) % 251).astype(">i2")
    raw[20:23, 150:153] = 1000
    h = fits.PrimaryHDU(raw)
    h.header["BSCALE"] = 2.0
    h.header["BZERO"] = -100.0
    h.writeto(path, overwrite=True)


def physical_fits(path):
    with fits.open(path, do_not_scale_image_data=True) as hdul:
        hdr = hdul[0].header
        raw = hdul[0].data.astype(np.float64)
        return raw * hdr.get("BSCALE", 1.0) + hdr.get("BZERO", 0.0)


def script_keys(path):
    base = os.path.splitext(path)[0]
    text = open(base + ".fs").read()
    name = os.path.basename(path)
    block = re.search(r'SELECT \( URL = "%s" \)\s*\{([^}]*)\}' % re.escape(name), text)
    if not block:
        raise ValueError("no block for %s in the script" % name)
    return {k: float(v) for k, v in re.findall(r"(\w+)=([-+.\dE]+)", block.group(1))}


def service_range(path):
    base, ext = os.path.splitext(path)
    found = sorted(glob.glob(glob.escape(base) + ".%" + "*"))
    if not found:
        raise ValueError("no service file")
    lines = open(found[0]).read().split("\n")
    mean, dev = (float(v) for v in lines[1].split())
    return mean - 2 * dev, mean + 4 * dev


def peer_values(path, keys):
    ext = os.path.splitext(path)[1]
    w, h = int(keys["SIZEX"]), int(keys["SIZEY"])
    if ext == ".raw":
        bits = int(keys["BITPIX"])
        kind = "f" if bits < 0 else ("u" if keys.get("UNSIGNED") else "i")
        order = ">" if keys.get("BYTESWAP") else "<"
        raw = np.fromfile(path, dtype="%s%s%d" % (order, kind, abs(bits) // 8)).astype(np.float64)
        return (raw * keys["BSCALE"] + keys["BZERO"]).reshape(h, w)
    if ext == ".txt":
        # Text holds the values themselves: nothing to scale.
        return np.loadtxt(path, dtype=np.float64).reshape(h, w)
    return physical_fits(path)


def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def check(orig, spec, screens):
    kind, path = spec.split(":", 1)
    name = os.path.basename(path)
    try:
        keys = script_keys(path)
        got = peer_values(path, keys)
        low, high = service_range(path)
    except (OSError, ValueError) as e:
        return "%s: %s" % (name, e)
    h, w = got.shape
    if (int(keys["SIZEX"]), int(keys["SIZEY"])) != (w, h):
        return "%s: script says %dx%d, the file holds %dx%d" % (name, keys["SIZEX"], keys["SIZEY"], w, h)
    mine = np.fromfile(path + ".f64", dtype="<f8")
    if mine.size != got.size or not np.array_equal(mine.reshape(h, w), got):
        return "%s: the program reads %d values other than the peer's %d" % (name, mine.size, got.size)
    if kind == "rot90":
        want = np.rot90(orig)
    elif kind == "scale2":
        want = np.repeat(np.repeat(orig, 2, axis=0), 2, axis=1)
    else:
        want = screens.setdefault("first", got)
        shown = np.rot90(orig)
        if shown.shape == got.shape:
            # The grey levels shown follow the turned picture's values: one level for one
            # value, and a higher value never gets a lower level.
            order = np.argsort(shown, axis=None, kind="stable")
            values, levels = shown.ravel()[order], got.ravel()[order]
            same = values[1:] == values[:-1]
            if np.any(levels[1:] < levels[:-1]) or np.any(levels[1:][same] != levels[:-1][same]):
                return "%s: its levels do not follow the values of the picture shown" % name
    if want.shape != got.shape:
        return "%s: %dx%d where %dx%d were shown" % (name, w, h, want.shape[1], want.shape[0])
    if not np.array_equal(want, got):
        at = np.argwhere(want != got)[0]
        return "%s: differs at row %d column %d: %r, not %r" % (name, at[0], at[1], got[tuple(at)], want[tuple(at)])
    if not (close(keys["MIN"], got.min()) and close(keys["MAX"], got.max())):
        return "%s: script range %r..%r, values %r..%r" % (name, keys["MIN"], keys["MAX"], got.min(), got.max())
    if not (close(low, got.min()) and close(high, got.max())):
        return "%s: service range %r..%r, values %r..%r" % (name, low, high, got.min(), got.max())
    if os.path.splitext(path)[1] == ".txt" and (keys["BSCALE"] != 1.0 or keys["BZERO"] != 0.0):
        return "%s: the side files scale the text's values" % name
    return "%s ok %dx%d" % (name, w, h)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        orig = physical_fits(sys.argv[2])
        screens = {}
        for spec in sys.argv[3:]:
            print(check(orig, spec, screens))
