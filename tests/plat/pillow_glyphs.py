#!/usr/bin/env python3
"""Prints the ink of glyphs as FreeType's monochrome path renders them through Pillow:
pillow_glyphs.py FONT PPEM CODE[,CODE...]

One line per code point: the code, then the glyph's rows of 0 and 1 cropped to its bounding
box, or "-" when it has no ink."""
import sys

from PIL import ImageFont

font = ImageFont.truetype(sys.argv[1], int(sys.argv[2]))
for u in (int(c) for c in sys.argv[3].split(",") if c):
    m = font.getmask(chr(u), mode="1")
    w, h = m.size
    rows = ["".join("1" if m.getpixel((x, y)) else "0" for x in range(w)) for y in range(h)]
    print(u, " ".join(rows) if rows else "-")
