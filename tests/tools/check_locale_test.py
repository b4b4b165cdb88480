#!/usr/bin/env python3
"""scripts/check_locale.py reports exactly the lines of the sample marked "// hit".

The sample uses the C library's case and class functions (called, qualified, handed on as a
function, with an explicit locale), a regex's icase and their headers, beside look-alikes it
must leave alone: the ASCII helpers, the words in comments and literals, longer names, members
and the floating-point classes.
"""
import io
import os
import re
import sys
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_locale  # noqa: E402

sample = os.path.join(ROOT, "tests", "fixtures", "locale_calls.txt")
with open(sample, encoding="utf-8") as f:
    want = {n for n, line in enumerate(f, 1) if re.search(r"//\s*hit\b", line)}
out = io.StringIO()
with redirect_stdout(out):
    rc = check_locale.main(ROOT, [sample])
got = {int(m.group(1)) for m in re.finditer(r"^[^:\n]+:(\d+): ", out.getvalue(), re.M)}
if rc != 1 or got != want:
    print(out.getvalue())
    print(f"result {rc}; missed lines {sorted(want - got)}, lines reported wrongly {sorted(got - want)}")
    sys.exit(1)
print(f"{len(want)} lines with locale calls found, no look-alike reported")
