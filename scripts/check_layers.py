#!/usr/bin/env python3
"""A library includes only its own headers and those of the libraries it links to.

Reads the map the configure step writes (build/layers.txt: "dir LIB:FOLDER" and "dep LIB:DEP"
lines) and every source, header and included fragment (.inc) in each library's folders; prints
each include that reaches a library outside the includer's dependency closure and exits 1 when
there is one.
"""
import os
import re
import sys

from product_sources import SOURCES

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main(layers, root):
    owner, deps = {}, {}
    with open(layers) as f:
        for line in f:
            kind, _, pair = line.strip().partition(" ")
            if not pair:
                continue
            lib, _, other = pair.partition(":")
            if kind == "dir":
                owner[other] = lib
            elif kind == "dep":
                deps.setdefault(lib, set()).add(other)

    def closure(lib, seen=None):
        seen = set() if seen is None else seen
        for d in deps.get(lib, ()):
            if d not in seen:
                seen.add(d)
                closure(d, seen)
        return seen

    bad = []
    for folder, lib in sorted(owner.items()):
        allowed = closure(lib) | {lib}
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith(SOURCES):
                continue
            with open(os.path.join(path, name), errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = owner.get(os.path.dirname(m.group(1)))
                    if target and target not in allowed:
                        bad.append(f"{folder}/{name}:{number}: {lib} includes {m.group(1)} of {target}")
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
