#!/usr/bin/env python3
"""Python's cp1251 codec as the oracle: the code point of every byte, in hex, space-separated
(U+FFFD for a byte the code page leaves undefined)."""
import sys

sys.stdout.write(" ".join("%x" % ord(bytes([b]).decode("cp1251", "replace")) for b in range(256)))
