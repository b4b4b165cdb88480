# A picture of blocks for the zoom tests, and the judge of a screenshot of it.
#
# make FILE W H B: a float32 FITS of W x H whose B x B blocks each hold one value,
#   (bx * 7 + by * 11) % 23 for the block in column bx and row by.
# judge SHOT.png GX GY GW GH W H B SCALE OX OY [SKIPX SKIPY SKIPW SKIPH ...]: reads the gliph
#   (GX, GY, GW, GH on the screen) as showing that picture at SCALE with its first corner near
#   (OX, OY), and finds the corner within 4 pixels of it that agrees best. Away from the edges
#   of blocks and of the picture (2 pixels), a pixel of the picture must be grey and take the
#   grey of its block's value (the most common grey of that value), one outside it must be the
#   background (not grey). The skipped rectangles (the lens, the cross-hair) are left out.
#   Prints "agree A dx DX dy DY levels N monotone M".
# picture SHOT X Y W H [SKIPX SKIPY SKIPW SKIPH ...]: the bounding box of the grey pixels in
#   the rectangle, the skipped ones left out, "box X0 Y0 X1 Y1" (or "none").
# same SHOT1 SHOT2 X Y W H: whether the two screenshots agree in every pixel of the rectangle;
#   "same", or "differ N first X Y" (N pixels differ, the first in reading order at X, Y).
# grey SHOT X Y: the longest run of grey pixels along the row through Y and along the column
#   through X, as a box "box X0 Y0 X1 Y1".
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from shotlib import longest_run  # noqa: E402


def values(w, h, b):
    bx = np.arange((w + b - 1) // b)
    by = np.arange((h + b - 1) // b)
    return (bx[None, :] * 7 + by[:, None] * 11) % 23


def make(path, w, h, b):
    from astropy.io import fits
    table = values(w, h, b).astype(np.float32)
    cols = np.arange(w) // b
    header = fits.Header()
    header["SIMPLE"] = True
    header["BITPIX"] = -32
    header["NAXIS"] = 2
    header["NAXIS1"] = w
    header["NAXIS2"] = h
    with open(path, "wb") as f:
        f.write(header.tostring().encode("ascii"))
        for y in range(h):
            f.write(table[y // b][cols].astype(">f4").tobytes())
        f.write(b"\0" * (-(w * h * 4) % 2880))


def judge(args):
    from PIL import Image
    shot = np.asarray(Image.open(args[0]).convert("RGB")).astype(np.int32)
    gx, gy, gw, gh, w, h, b = (int(v) for v in args[1:8])
    scale, ox, oy = (float(v) for v in args[8:11])
    skips = [tuple(int(v) for v in args[i:i + 4]) for i in range(11, len(args), 4)]
    part = shot[gy:gy + gh, gx:gx + gw]
    grey = (part[:, :, 0] == part[:, :, 1]) & (part[:, :, 1] == part[:, :, 2])
    keep = np.ones((gh, gw), dtype=bool)
    for sx, sy, sw, sh in skips:
        keep[max(sy - gy, 0):max(sy - gy + sh, 0), max(sx - gx, 0):max(sx - gx + sw, 0)] = False
    table = values(w, h, b)
    margin = 2.0
    best = None
    for dy in range(-4, 5):
        for dx in range(-4, 5):
            # Where each screen column and row falls in the picture, in source pixels.
            u = (np.arange(gw) + gx + 0.5 - (ox + dx)) / scale
            v = (np.arange(gh) + gy + 0.5 - (oy + dy)) / scale

            def axis(p, n):
                inside = (p >= 0) & (p < n)
                edge = np.minimum(np.abs(p), np.abs(n - p)) * scale
                block = np.mod(p, b)
                inner = np.minimum(block, b - block) * scale
                sure = np.where(inside, np.minimum(edge, inner) >= margin, edge >= margin)
                return inside, sure, np.clip(p // b, 0, (n - 1) // b).astype(int)

            ix, sxm, bx = axis(u, w)
            iy, sym, by = axis(v, h)
            sure = sym[:, None] & sxm[None, :] & keep
            inside = iy[:, None] & ix[None, :]
            cls = table[by[:, None], bx[None, :]]
            pic = sure & inside
            out = sure & ~inside
            good = int(np.count_nonzero(out & ~grey))
            modes = {}
            for val in np.unique(cls[pic]):
                sel = pic & (cls == val)
                g = part[:, :, 0][sel & grey]
                if g.size:
                    mode = int(np.bincount(g).argmax())
                    modes[int(val)] = mode
                    good += int(np.count_nonzero(sel & grey & (part[:, :, 0] == mode)))
            total = int(np.count_nonzero(sure))
            agree = good / total if total else 0.0
            levels = [modes[k] for k in sorted(modes)]
            monotone = int(all(a < c for a, c in zip(levels, levels[1:])))
            if best is None or agree > best[0]:
                best = (agree, dx, dy, len(levels), monotone)
    print("agree %.4f dx %d dy %d levels %d monotone %d" % best)


def picture_box(args):
    from PIL import Image
    shot = np.asarray(Image.open(args[0]).convert("RGB")).astype(np.int32)
    x, y, w, h = (int(v) for v in args[1:5])
    part = shot[y:y + h, x:x + w]
    grey = (part[:, :, 0] == part[:, :, 1]) & (part[:, :, 1] == part[:, :, 2])
    for i in range(5, len(args), 4):
        sx, sy, sw, sh = (int(v) for v in args[i:i + 4])
        grey[max(sy - y, 0):max(sy - y + sh, 0), max(sx - x, 0):max(sx - x + sw, 0)] = False
    ys, xs = np.nonzero(grey)
    print("box", xs.min() + x, ys.min() + y, xs.max() + x, ys.max() + y) if len(xs) else print("none")


def same(args):
    from PIL import Image
    a, b = (np.asarray(Image.open(f).convert("RGB")) for f in args[:2])
    x, y, w, h = (int(v) for v in args[2:6])
    diff = np.any(a[y:y + h, x:x + w] != b[y:y + h, x:x + w], axis=2)
    if not diff.any():
        print("same")
        return
    ys, xs = np.nonzero(diff)
    print("differ %d first %d %d" % (len(xs), x + xs[0], y + ys[0]))


def grey_box(args):
    from PIL import Image
    shot = np.asarray(Image.open(args[0]).convert("RGB")).astype(np.int32)
    x, y = (int(v) for v in args[1:3])
    grey = (shot[:, :, 0] == shot[:, :, 1]) & (shot[:, :, 1] == shot[:, :, 2])
    x0, x1 = longest_run(grey[y, :])
    y0, y1 = longest_run(grey[:, x])
    print("box", x0, y0, x1, y1)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    elif sys.argv[1] == "grey":
        grey_box(sys.argv[2:])
    elif sys.argv[1] == "same":
        same(sys.argv[2:])
    elif sys.argv[1] == "picture":
        picture_box(sys.argv[2:])
    else:
        judge(sys.argv[2:])
