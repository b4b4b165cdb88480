# Prints the RGB of a screenshot at each X,Y given: "R G B" per point, one line each.
# Usage: pixels_shot.py SHOT.png X,Y [X,Y ...]
import sys

from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
for point in sys.argv[2:]:
    x, y = (int(v) for v in point.split(","))
    print(*shot.getpixel((x, y)))
