#!/usr/bin/env python3
"""scripts/check_codes.py reports exactly the lines of the sample marked "// hit".

The sample holds a bare code of each kind the checker knows beside look-alikes it must leave
alone (a switch on something else, zero words, a lone flag bit, strings and comments).
"""
import io
import os
import re
import sys
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_codes  # noqa: E402

sample = os.path.join(ROOT, "tests", "fixtures", "bare_codes.txt")
with open(sample, encoding="utf-8") as f:
    want = {n for n, line in enumerate(f, 1) if re.search(r"//\s*hit\b", line)}
out = io.StringIO()
with redirect_stdout(out):
    rc = check_codes.main(ROOT, [sample])
got = {int(m.group(1)) for m in re.finditer(r"^[^:\n]+:(\d+): ", out.getvalue(), re.M)}
if rc != 1 or got != want:
    print(out.getvalue())
    print(f"result {rc}; missed lines {sorted(want - got)}, lines reported wrongly {sorted(got - want)}")
    sys.exit(1)
print(f"{len(want)} bare codes found, no look-alike reported")
