#!/usr/bin/env python3
"""No source tests a slot of a slot table for null.

The slot tables (util/slots.h) are never null and never have an empty slot: each starts as
stand-ins and its setter refuses a table with a hole, so callers call slots unconditionally.
Walks the product's sources under ROOT (not tests, builds or hidden folders) and prints each
place where a slot read from a table is tested instead of called (`if (ops.move)`,
`H().next ? H().next(w) : nullptr`, `!E().cursor`, `hooks->rangeGet &&`), where a one-slot hook
is (`if (gPresentHook())`, `__drawAxisResetFnGet() &&`) and where a record's slot that has a
stand-in is (`cmd->cleanup &&`, `hook.attach ?`); exits 1 when there is one.
"""
import os
import re
import sys

from product_sources import walk

# The slot tables' types and the calls that give the table in force.
TYPES = (r"GraphHost|GraphServices|Graph\w*Services|SobjHost|SobjEditHost|DrawSobjOps|DrawProcOps|DrawAreaOps"
         r"|IOCellProcHooks|AppIoHooks|AppSobjHooks|RangeInputHooks|gwFontWindowOps")
ACCESSORS = (r"__graphServices|__sobj_host|__sobj_edit_host|__drawSobj|__drawProcOps|__drawAreaOps"
             r"|IOCellProcHooksGet|__appIoHooks|__appSobjHooks|__range_input_hooks|H|E")
# A name declared in the file as a table (or a pointer or reference to one).
ALIAS = re.compile(r"\b(?:" + TYPES + r")\b\s*[*&]?\s*(\w+)\s*(?:=|;|\{|\))")
PART = r"(?:(?:io|draw|area|proc|shell|sobj)\.)?"
# Calls that give a one-slot hook in force, and a one-slot hook declared in the file.
HOOKS = (r"__cell_input_StatusHook|__cell_input_StatusStandIn|__cell_input_AttachHookStandIn|__drawAxisResetFnGet"
         r"|__cell_io_GetPanelCreator|__procTexture16HookStandIn|glPresentHookStandIn|__clibPlatformMessageBoxStandIn"
         r"|__CmdTraceStandIn|__sobjDrawFrameStandIn")
SLOT_OBJECT = re.compile(r"\bslots::Slot<[^;]*?>\s+(\w+)\s*\{")
# Slots of records that start as a stand-in (a command's cleanup, the input's attach hook).
RECORD_SLOTS = r"(?:cleanup|attach)"
TESTED = r"\s*(?:&&|\|\||\?|\)|==\s*nullptr|!=\s*nullptr)"
# A hook's (or a record slot's) value as an argument (`set(standIn())`) is no test.
HOOK_TESTED = r"\s*(?:&&|\|\||\?|==\s*nullptr|!=\s*nullptr)"


def patterns(aliases, hooks):
    names = [r"\b(?:" + ACCESSORS + r")\(\)"]
    if aliases:
        names.append(r"\b(?:" + "|".join(sorted(aliases)) + r")\b")
    slot = r"(?:" + "|".join(names) + r")\s*(?:\.|->)" + PART + r"([A-Za-z_]\w*)"
    hook = r"\b(?:" + "|".join([HOOKS] + sorted(hooks)) + r")\(\)"
    field = r"\b\w+(?:\(\))?\s*(?:\.|->)" + RECORD_SLOTS
    # Read as a value and tested: a condition, a negation, a comparison with null.
    return (re.compile(slot + TESTED), re.compile(r"!\s*" + slot + r"\b(?!\s*\()"),
            re.compile(hook + HOOK_TESTED), re.compile(r"\bif\s*\(\s*" + hook + r"\s*\)"),
            re.compile(r"!\s*" + hook),
            re.compile(field + HOOK_TESTED), re.compile(r"\bif\s*\(\s*" + field + r"\s*\)"),
            re.compile(r"!\s*" + field + r"\b(?!\s*\()"))
SKIP = {"tests", "scripts", "docs", "fuzz"}


def hits(code, found):
    for pattern in found:
        for m in pattern.finditer(code):
            yield m.group(0)


def main(root, files=None):
    found = 0
    chosen = [(os.path.relpath(f, root), f) for f in files] if files else walk(root, SKIP)
    for rel, full in chosen:
        with open(full, encoding="utf-8", errors="replace") as f:
            lines = [line.split("//", 1)[0] for line in f]
        aliases = {m.group(1) for line in lines for m in ALIAS.finditer(line)}
        hooks = {m.group(1) for line in lines for m in SLOT_OBJECT.finditer(line)}
        found_by = patterns(aliases, hooks)
        for number, code in enumerate(lines, 1):
            for text in hits(code, found_by):
                print(f"{rel}:{number}: {text.strip()}")
                found += 1
    if found:
        print(f"{found} slot(s) tested for null: call the slot, its stand-in answers for a missing service")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
