#!/usr/bin/env python3
"""Prints a PNG's size and the RGB of the pixels asked: png_pixels.py PNG X,Y [X,Y ...]"""
import sys

from PIL import Image

im = Image.open(sys.argv[1]).convert("RGB")
print(im.size, *(im.getpixel(tuple(int(v) for v in p.split(","))) for p in sys.argv[2:]))
