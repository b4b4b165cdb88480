#!/usr/bin/env python3
"""Whether a file is UTF-8 through and through, as Python's codec reads it: exit 0, else 1 with
where the first byte that is not UTF-8 stands."""
import sys

data = open(sys.argv[1], "rb").read()
try:
    data.decode("utf-8")
except UnicodeDecodeError as e:
    print(f"not UTF-8 at byte {e.start}: {data[max(0, e.start - 40):e.end + 40]!r}")
    sys.exit(1)
