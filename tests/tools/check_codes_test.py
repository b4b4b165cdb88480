#!/usr/bin/env python3
"""scripts/check_codes.py reports exactly the lines of the sample marked "// hit".

The sample holds a bare code of each kind the checker knows beside look-alikes it must leave
alone (a switch on something else, zero words, a lone flag bit, strings and comments). A table
holds the widget kinds, ids, modes and data-type codes beside their look-alikes, and the folders
the checker walks must be the whole GUI half, and every library for the data-type codes.
"""
import io
import os
import re
import sys
from contextlib import redirect_stdout

ROOT = sys.argv[1]
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_codes  # noqa: E402

failed = False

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
    failed = True

# (source line, bare codes the checker finds in it)
CASES = [
    ("switch (w->kind) { case 0x25: break; }", 1),
    ("switch (mode) { case 6: break; case kGwLoopAnimate: break; }", 1),
    ("switch (id) { case 529: break; }", 1),
    ("switch (code) { case -17: break; }", 1),
    ("if (kind == 0x2D) return;", 1),
    ("if (s->mode == 6 || s->mode == 7) return;", 2),
    ("if (id >= 529 && id <= 536) return;", 2),
    ("if (code == 6) gwRedrawAll();", 1),
    ("if (3 <= code) return;", 1),
    ("d.kind = 0x25;", 1),
    ("guiWgtSpec s{.kind = 6, .width = 1.0f};", 1),
    ("g->p.mode = 1;", 1),
    ("h->id = 533;", 1),
    ("for (uint32_t id = 529; id <= kSobjHandleCentre; ++id) {}", 1),
    ("for (uint32_t id = kSobjHandleFirst; id <= kSobjHandleCentre; ++id) {}", 0),
    ("int kind = -1;", 0),
    ("d.kind = kGwKindTextButton;", 0),
    ("if (kind == 0 && !paint) return;", 0),
    ("if (code >= 0 && code < kStatusCodes) return;", 0),
    ("if (kinds == 2 || idle == 3 || modes > 1) return;", 0),
    ("if (o->editMode == 2) return;", 0),
    ("constexpr uint32_t kGwKindTextButton = 0x25;", 0),
    ("constexpr uint32_t kGwSelectorDefault = 0x25000u;", 0),
    ("x.width = 56;", 0),
    ('const char* t = "kind == 6";', 0),
    # data-type codes, in every library folder
    ("r->elemType = 0x100000;", 1),
    ("uint32_t elemType = 0x100000;", 1),
    ("DataTypeCode t = 0x403200;", 1),
    ("if (!(h->type & 0xC00000)) h->type |= kDtPixel;", 1),
    ("h->type = (h->type & ~0x2FE00000u) | k;", 1),
    ("switch (type & ~kDtSwapped) { case 0x2000: break; case kDtInt16: break; }", 1),
    ("constexpr DataTypeCode kF64 = 0x100000;", 1),
    ("constexpr uint32_t kPixelKind = 0x400000; bool p = d.type & kPixelKind;", 1),
    ("r->elemType = kDtFloat64;", 0),
    ("if (e.type == 3 || d.type == 0) return;", 0),
    ("constexpr uint32_t kGwStyleShown = 0x400000; w->style |= kGwStyleShown;", 0),
]
for source, hits in CASES:
    found = check_codes.findings(check_codes.strip(source))
    if len(found) != hits:
        print(f"{source!r}: {len(found)} bare code(s) found, {hits} expected: {found}")
        failed = True

# The data-type codes' own header names them; everywhere else a DataTypeCode constant is a second name.
if check_codes.dtype_findings(check_codes.strip("constexpr DataTypeCode kDtFloat64 = 0x100000;"), home=True):
    print("util/dtype.h's own names reported")
    failed = True

HEADLESS = {"util", "flow", "graph", "dconv", "io", "proc", "sobj"}
if not HEADLESS <= set(check_codes.LIBRARIES):
    print(f"folders left out of the data-type check: {sorted(HEADLESS - set(check_codes.LIBRARIES))}")
    failed = True

GUI = {"gw", "app", os.path.join("io", "cell"), os.path.join("proc", "cell"), "view", "area",
       os.path.join("sobj", "draw")}
if not GUI <= set(check_codes.FOLDERS):
    print(f"folders left out: {sorted(GUI - set(check_codes.FOLDERS))}")
    failed = True

if failed:
    sys.exit(1)
print(f"{len(want)} bare codes in the sample and {len(CASES)} table cases found as expected")
