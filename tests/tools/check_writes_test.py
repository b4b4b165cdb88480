#!/usr/bin/env python3
"""scripts/check_writes.py reports exactly the lines of the sample marked "// hit", and the allowed
list lets through what it names and nothing more.

The sample writes to the file system by raw calls (bare, qualified, over several lines, opens
with write flags, fopen for writing, an output stream), beside look-alikes it must leave alone:
read-only opens, the erase-remove algorithm, members, other classes' functions, the words in
comments and literals, longer names. A small tree then holds a file that defines a function of
such a name for itself, an allowed call and the same file's call that is not allowed.
"""
import io
import os
import re
import sys
import tempfile
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_writes  # noqa: E402

failures = []
sample = os.path.join(ROOT, "tests", "fixtures", "write_calls.txt")
with open(sample, encoding="utf-8") as f:
    want = {n for n, line in enumerate(f, 1) if re.search(r"//\s*hit\b", line)}
out = io.StringIO()
with redirect_stdout(out):
    rc = check_writes.main(ROOT, [sample])
got = {int(m.group(1)) for m in re.finditer(r"^[^:\n]+:(\d+): ", out.getvalue(), re.M)}
if rc != 1 or got != want:
    failures.append(f"sample: result {rc}; missed lines {sorted(want - got)}, lines reported wrongly {sorted(got - want)}\n"
                    + out.getvalue())

# A tree: (relative path, text, the lines that must be reported).
tree = [
    ("gw/list.cpp", "void unlink(Node* n) {\n  n->next = nullptr;\n}\nvoid drop(Node* n) { unlink(n); }\n"
     "void gone(const char* p) { ::unlink(p); }\n", {5}),
    ("app/app.cpp", "bool lock(int fd) { return flock(fd, LOCK_EX) == 0; }\nvoid drop(const char* p) { unlink(p); }\n",
     {2}),
    ("plat/core/filewrite.cpp", "void drop(const char* p) { unlink(p); rename(p, p); }\n", set()),
    ("tests/io/x_test.cpp", "void drop(const char* p) { unlink(p); }\n", set()),
]
with tempfile.TemporaryDirectory() as top:
    for rel, text, _ in tree:
        os.makedirs(os.path.dirname(os.path.join(top, rel)), exist_ok=True)
        with open(os.path.join(top, rel), "w", encoding="utf-8") as f:
            f.write(text)
    out = io.StringIO()
    with redirect_stdout(out):
        rc = check_writes.main(top)
    reported = {(m.group(1), int(m.group(2))) for m in re.finditer(r"^([^:\n]+):(\d+): ", out.getvalue(), re.M)}
    expected = {(rel, n) for rel, _, lines in tree for n in lines}
    if rc != 1 or reported != expected:
        failures.append(f"tree: result {rc}; missed {sorted(expected - reported)}, "
                        f"reported wrongly {sorted(reported - expected)}\n" + out.getvalue())

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(want)} raw write calls of the sample found, no look-alike reported; the allowed list holds")
