#!/usr/bin/env python3
"""Prints the folder of astropy's own FITS test files."""
import os

import astropy

print(os.path.join(os.path.dirname(astropy.__file__), "io", "fits", "tests", "data", ""))
