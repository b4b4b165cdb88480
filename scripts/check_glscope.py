#!/usr/bin/env python3
"""GL matrices and attribute groups are saved only through plat::GlScope.

Walks the product's sources under ROOT (not tests, builds or hidden folders) and prints each
bare glPushMatrix/glPopMatrix/glPushAttrib/glPopAttrib call outside the scope's own file; exits
1 when there is one. A bare pair is what lets an early return leave a stack one deeper.
"""
import os
import re
import sys

from product_sources import walk

CALL = re.compile(r"\bgl(Push|Pop)(Matrix|Attrib)\s*\(")
OWNER = os.path.join("plat", "glscope.cpp")
SKIP = {"tests", "scripts", "docs"}


def main(root):
    found = 0
    for rel, full in walk(root, SKIP):
        if rel == OWNER:
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                code = line.split("//", 1)[0]
                if CALL.search(code):
                    print(f"{rel}:{number}: {line.strip()}")
                    found += 1
    if found:
        print(f"{found} bare GL state push/pop call(s): use plat::GlScope (plat/glscope.h)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
