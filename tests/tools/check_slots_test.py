#!/usr/bin/env python3
"""scripts/check_slots.py reports exactly the lines of the sample marked "// hit".

The sample tests a slot of a table, a one-slot hook and a record's slot for null beside plain
calls and look-alikes it must leave alone (a hook passed on, a record's data tested).
"""
import io
import os
import re
import sys
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_slots  # noqa: E402

sample = os.path.join(ROOT, "tests", "fixtures", "slot_null_tests.txt")
with open(sample, encoding="utf-8") as f:
    want = {n for n, line in enumerate(f, 1) if re.search(r"//\s*hit\b", line)}
out = io.StringIO()
with redirect_stdout(out):
    rc = check_slots.main(ROOT, [sample])
got = {int(m.group(1)) for m in re.finditer(r"^[^:\n]+:(\d+): ", out.getvalue(), re.M)}
if rc != 1 or got != want:
    print(out.getvalue())
    print(f"result {rc}; missed lines {sorted(want - got)}, lines reported wrongly {sorted(got - want)}")
    sys.exit(1)
print(f"{len(want)} null tests found, no look-alike reported")
