#!/usr/bin/env python3
"""Prints the names of a folder's entries as the system holds them, bytes in hex:
names_peer.py FOLDER; one line, the names sorted, space-separated."""
import os
import sys

print(" ".join(sorted(n.hex() for n in os.listdir(os.fsencode(sys.argv[1])))))
