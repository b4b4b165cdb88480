#!/usr/bin/env python3
"""Writes FITS pictures with astropy.

make_fits.py [--grid ROWSxCOLS] FILE EXPR [[--grid ROWSxCOLS] FILE EXPR ...]

Each EXPR is a numpy expression over the grid's y and x (np.mgrid), np, and rng (a
RandomState seeded with 5, the same each run); its value is the primary data of FILE. A
--grid holds for the pairs that follow it.
"""
import sys

import numpy as np
from astropy.io import fits


def main(args):
    rng = np.random.RandomState(5)
    y = x = None
    while args:
        if args[0] == "--grid":
            rows, cols = (int(n) for n in args[1].split("x"))
            y, x = np.mgrid[0:rows, 0:cols]
            args = args[2:]
            continue
        if len(args) < 2:
            sys.exit("a FILE without its EXPR")
        name, expr = args[0], args[1]
        args = args[2:]
        data = eval(expr, {"np": np, "x": x, "y": y, "rng": rng})
        fits.PrimaryHDU(data).writeto(name)


if __name__ == "__main__":
    main(sys.argv[1:])
