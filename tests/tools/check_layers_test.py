#!/usr/bin/env python3
"""scripts/check_layers.py reports an include that reaches a library its includer does not link.

Each case is a layer map and a small tree of files; an include line marked "// hit" is one the
checker must report, and the case fails the check exactly when it has one.
"""
import io
import os
import sys
import tempfile
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_layers  # noqa: E402

# low < mid < high; mid/deep is a second folder of mid.
LAYERS = ("dir low:low\ndir mid:mid\ndir mid:mid/deep\ndir high:high\n"
          "dep mid:low\ndep high:mid\n")

CASES = [
    ("downward and own includes", {
        "high/a.cpp": '#include "high/a.h"\n#include "mid/b.h"\n#include "low/c.h"\n',
        "mid/deep/d.h": '#include "mid/b.h"\n#include <vector>\n',
    }),
    ("upward from a source and a header", {
        "low/a.cpp": '#include "mid/b.h"  // hit\n',
        "mid/b.h": '  #  include "high/c.h"  // hit\n',
    }),
    ("upward from an included fragment", {
        "mid/deep/fill.inc": '// filled per level\n#include "high/c.h"  // hit\n',
    }),
    ("upward from the other source kinds", {
        "low/a.cc": '#include "high/c.h"  // hit\n',
        "low/b.hpp": '#include "mid/b.h"  // hit\n',
    }),
    ("folders and files the map does not name", {
        "low/notes.txt": '#include "high/c.h"\n',
        "other/x.cpp": '#include "high/c.h"\n',
        "low/y.cpp": '#include "other/z.h"\n',
    }),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        layers = os.path.join(root, "layers.txt")
        with open(layers, "w") as f:
            f.write(LAYERS)
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_layers.main(layers, root)
    return status, out.getvalue()


def main():
    failed = 0
    for title, files in CASES:
        status, said = run(files)
        want = sorted(f"{name}:{n}" for name, text in files.items()
                      for n, line in enumerate(text.split("\n"), 1) if "// hit" in line)
        got = sorted(line.split(": ")[0] for line in said.splitlines())
        if got != want or status != (1 if want else 0):
            failed += 1
            print(f"{title}: reported {got} with status {status}, expected {want}\n{said}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
