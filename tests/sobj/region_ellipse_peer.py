# The ellipse region's integer midpoint steps, written out here from their description and not
# from the program's code, over every box from 1 x 1 to MAX x MAX with its corner at (X0, Y0):
#   region_ellipse_peer.py MAX X0 Y0
# prints a line per box, "W H:" and then, for each row holding pixels, " Y:L-R" for each run of
# pixels L <= x < R in that row, in order (region_ellipse_test.cpp prints the program's the same).
import sys


def tdiv(a, b):
    """Integer division truncating toward zero, as the steps divide."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def ellipse(left, top, right, bottom, width, height):
    """The pixels (x, y) of the region of the box with the ellipse of the given size."""
    pixels = set()

    def add(l, t, r, b):
        for y in range(t, b):
            for x in range(l, r):
                pixels.add((x, y))

    w = min(abs(width), right - left)
    h = min(bottom - top, abs(height))
    if not (w >= 2 and h >= 2):
        add(left, top, right, bottom)
        return pixels
    a, b = w >> 1, h >> 1
    asq, bsq = a * a, b * b
    l, r = left + a, right - (w >> 1)
    d = (asq >> 2) - b * asq + bsq
    xd, yd = 0, (h & ~1) * asq
    two_asq, two_bsq = a * (w & ~1), b * (h & ~1)
    t, bt = top, bottom
    if yd > 0:
        while xd < yd:
            if d > 0:
                add(l, t, r, t + 1)
                t += 1
                add(l, bt - 1, r, bt)
                bt -= 1
                yd -= two_asq
                d -= yd
            l -= 1
            r += 1
            xd += two_bsq
            d += bsq + xd
    d += tdiv(tdiv(3 * (asq - bsq), 2) - (xd + yd), 2)
    while yd >= 0:
        add(l, t, r, t + 1)
        t += 1
        add(l, bt - 1, r, bt)
        bt -= 1
        if d < 0:
            l -= 1
            r += 1
            xd += two_bsq
            d += xd
        yd -= two_asq
        d += asq - yd
    if t < bt:
        add(l, t, r, bt)
    return pixels


def runs(pixels):
    rows = {}
    for x, y in pixels:
        rows.setdefault(y, []).append(x)
    out = []
    for y in sorted(rows):
        xs = sorted(rows[y])
        start = prev = xs[0]
        for x in xs[1:] + [None]:
            if x is not None and x == prev + 1:
                prev = x
                continue
            out.append(" %d:%d-%d" % (y, start, prev + 1))
            if x is not None:
                start = prev = x
    return "".join(out)


most, x0, y0 = (int(v) for v in sys.argv[1:4])
lines = []
for w in range(1, most + 1):
    for h in range(1, most + 1):
        lines.append("%d %d:%s" % (w, h, runs(ellipse(x0, y0, x0 + w, y0 + h, w, h))))
print("\n".join(lines))
