#!/usr/bin/env python3
"""Prints the code points Python's UTF-8 codec gives each text, bad bytes replaced:
utf8_peer.py HEX [HEX...]; one line per text, the code points in hex, space-separated."""
import sys

for h in sys.argv[1:]:
    print(" ".join("%X" % ord(c) for c in bytes.fromhex(h).decode("utf-8", "replace")))
