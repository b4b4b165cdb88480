#!/usr/bin/env python3
"""scripts/check_names.py reports a constant's name defined twice where both can be compiled.

Each case is a small tree of files; a definition line marked "// hit" is one the checker must
report, and the case fails the check exactly when it has one.
"""
import io
import os
import re
import sys
import tempfile
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_names  # noqa: E402

CASES = [
    ("two headers", {
        "a/one.h": "constexpr int kLimit = 130;  // hit\n",
        "b/two.h": "#pragma once\nconstexpr int kLimit = 129;  // hit\n",
    }),
    ("one home", {
        "a/one.h": "constexpr int kLimit = 130;\n",
        "b/two.cpp": '#include "a/one.h"\nint f() { return kLimit; }\n',
    }),
    ("branches of one #if chain", {
        "a/one.h": "#if defined(X)\nconstexpr int kLimit = 1;\n#elif Y\nconstexpr int kLimit = 2;\n"
                   "#else\nconstexpr int kLimit = 3;\n#endif\n",
    }),
    ("two #if chains", {
        "a/one.h": "#ifdef X\nconstexpr int kLimit = 1;  // hit\n#endif\n#ifndef Y\nconstexpr int kLimit = 2;  // hit\n#endif\n",
    }),
    ("under #if 0", {
        "a/one.h": "#if 0\nconstexpr int kLimit = 1;\n#endif\n",
        "b/two.h": "constexpr int kLimit = 2;\n",
    }),
    ("file-local pair without a why", {
        "a/one.cpp": "namespace {\nconstexpr int kRows = 3;  // hit\n}\n",
        "b/two.cpp": "static constexpr int kRows = 4;  // hit\n",
    }),
    ("file-local pair, each says why", {
        "a/one.cpp": "namespace {\n// The table's rows.\n// file-local: this table's own\nconstexpr int kRows = 3;\n}\n",
        "b/two.cpp": "static constexpr int kRows = 4;  // file-local: this grid's own\n",
    }),
    ("file-local pair, one says why", {
        "a/one.cpp": "namespace {\n// file-local: this table's own\nconstexpr int kRows = 3;  // hit\n}\n",
        "b/two.cpp": "namespace {\nconstexpr int kRows = 4;  // hit\n}\n",
    }),
    ("a why in a header is no file-local pair", {
        "a/one.h": "// file-local: a header's own\nconstexpr int kRows = 3;  // hit\n",
        "b/two.cpp": "// file-local: this file's own\nstatic constexpr int kRows = 4;  // hit\n",
    }),
    ("a header's and a file's own of one name", {
        "a/one.h": "namespace page {\nconstexpr float kRow = 13.0f;  // hit\n}\n",
        "a/two.cpp": "namespace {\nconstexpr float kRow = 13.0f;  // hit\n}\n",
    }),
    ("members and locals are their scope's own", {
        "a/one.h": "struct S {\n  static constexpr int kRows = 1;\n};\nclass C { static constexpr int kRows = 2; };\n",
        "a/two.cpp": "int f() {\n  constexpr int kRows = 3;\n  return kRows;\n}\n",
        "a/three.h": "constexpr int kRows = 4;\n",
    }),
    ("later declarators", {
        "a/one.h": "constexpr int kWidth = 1, kHeight = 2;  // hit\n",
        "b/two.h": "constexpr int kHeight = 3;  // hit\n",
    }),
    ("tables given by braces", {
        "a/one.h": "constexpr Row kTable[] = {  // hit\n    {1, 2},\n};\nconstexpr int kCount{2};  // hit\n",
        "b/two.h": "constexpr Row kTable[2] {{3, 4}};  // hit\nconstexpr int kCount = 2;  // hit\n",
    }),
    ("the table's text under its name", {
        "a/one.h": "constexpr Row kTable[] = {  // hit\n    {1, 2},\n};\n",
        "b/two.h": "constexpr Row kTable[] = {  // hit\n    {1, 2},\n};\n",
    }),
    ("comments and texts are no definitions", {
        "a/one.h": "// constexpr int kLimit = 1;\n/* constexpr int kLimit = 2; */\n"
                   'const char* s = "constexpr int kLimit = 3;";\nconstexpr int kLimit = 4;\n',
    }),
    ("functions and comparisons", {
        "a/one.h": "constexpr int kOf(int v) { return v <= 2 ? v : 0; }\nconstexpr bool kSmall = 1 <= 2;  // hit\n",
        "b/two.h": "constexpr bool kSmall = 2 >= 1;  // hit\nconstexpr int kOf(int v);\n",
    }),
    ("a piece included into one file", {
        "a/fill.inc": "// file-local: the chunk of this loop\nconstexpr int kChunk = 512;\n",
        "b/file.cpp": "namespace {\nconstexpr int kChunk = 1 << 30;  // file-local: the largest read\n}\n",
    }),
]

failed = 0
for name, files in CASES:
    with tempfile.TemporaryDirectory() as root:
        paths = []
        want = set()
        for rel, text in files.items():
            full = os.path.join(root, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
            paths.append(full)
            want |= {f"{rel}:{n}" for n, line in enumerate(text.split("\n"), 1) if re.search(r"//\s*hit\b", line)}
        out = io.StringIO()
        with redirect_stdout(out):
            rc = check_names.main(root, sorted(paths))
        got = set(re.findall(r"^([^:\n]+:\d+): ", out.getvalue(), re.M))
        if rc != (1 if want else 0) or got != want:
            failed += 1
            print(f"{name}: result {rc}; missed {sorted(want - got)}, reported wrongly {sorted(got - want)}")
            print(out.getvalue())
if failed:
    sys.exit(1)
print(f"{len(CASES)} cases: every name defined twice reported, no single definition")
