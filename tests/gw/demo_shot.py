# Reads a gwdemo screenshot with Pillow and prints what the demo test checks: the size, the
# colour of a corner, the number of pure red pixels (the corner points of raised frames) and
# of distinct colours.
import sys

from PIL import Image

im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
red = sum(1 for y in range(h) for x in range(w) if px[x, y] == (255, 0, 0))
print(w, h, px[w - 3, h - 3], red, len(im.getcolors(w * h)))
