#!/usr/bin/env python3
"""Writes one 120 x 90 colour picture as a BMP and its green plane as a JPEG with Pillow:
pillow_pictures.py BMP JPEG"""
import sys

import numpy as np
from PIL import Image

y, x = np.mgrid[0:90, 0:120]
rgb = np.dstack([(x * 2) % 256, (y * 3) % 256, ((x + y) * 5) % 256]).astype(np.uint8)
Image.fromarray(rgb).save(sys.argv[1])
Image.fromarray(rgb[:, :, 1]).save(sys.argv[2], quality=90)
