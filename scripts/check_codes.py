#!/usr/bin/env python3
"""The GUI half names its event, notify, request, key and selector codes, its widget kinds, ids and modes.

Walks the toolkit, the shell, the cell panels, the views, the draw areas and the object drawing
under ROOT and prints each place where such a code is written as a bare number; exits 1 when
there is one:
- a numeric case label (or a name plus a number) in a switch on a code, key, request, message,
  kind, id or mode;
- one of those compared with a number other than zero (zero is "none", or a bound);
- a kind, an id or a mode set to a number;
- a number handed to a notify operation, to the draw cell's command, or as an event record's code;
- a layout selector written as a hex literal (corner bits, optionally with the group bits);
- the statistics code -1024.
In every library folder, headless ones included, data-type codes (util/dtype.h) have that one
name: a data-type word set, compared, masked or switched on with a bare number from the swapped
bit up, a DataTypeCode variable given a number, or a data-type word tested against a constant the
file names itself is reported.
A constant's own definition is where a number gets its name and is left alone. A name says what
a code means where it is used; a number must be looked up, and the same number means different
things in different switches.
"""
import os
import re
import sys

import product_sources

FOLDERS = ("gw", "app", os.path.join("io", "cell"), os.path.join("proc", "cell"), "view", "area",
           os.path.join("sobj", "draw"))
# Every library and program folder, for the data-type codes.
LIBRARIES = ("util", "flow", "graph", "dconv", "io", "proc", "sobj", "view", "area", "app", "gw", "plat",
             "tools", "zolk32")

NUMBER = r"-?(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*"
CODE_SUBJECT = re.compile(r"\b(code|event|ev|request|message|msg|what|key|selector|kind|id|mode)\b")
SWITCH = re.compile(r"\bswitch\s*\(")
CASE_NUMBER = re.compile(r"\bcase\s+(?:" + NUMBER + r"|\w+\s*[-+]\s*\d+)\s*:")
# A builder's message or request, or an event record's code (a plain "code" is often a status or level).
SUBJECT = r"(?:\b(?:what|request|message|kind|id|mode|code))"
COMPARED = re.compile(SUBJECT + r"\s*(?:==|!=|<=|>=|<|>)\s*" + NUMBER + r"\b|"
                      + NUMBER + r"\s*(?:==|!=|<=|>=|<|>)\s*" + SUBJECT + r"\b")
CALL = re.compile(r"\b(\w*[Nn]otify\w*|__cell_draw_command)\s*\(")
# A widget kind, an id or a mode set to a number (a plain member or a designated initialiser), or
# a local one starting at a number other than -1 ("none found yet").
SET = re.compile(r"(?:->|\.)(?:kind|id|mode)\s*=\s*(" + NUMBER + r")\s*[;,}]")
SET_LOCAL = re.compile(r"\b(?:int|unsigned|uint\d+_t|int\d+_t|auto)\s+(?:kind|id|mode)\s*=\s*(" + NUMBER + r")\s*[;,]")
# A constant's definition is where a number gets its name.
DEFINITION = re.compile(r"^\s*(?:static\s+)?(?:inline\s+)?constexpr\b")
EVENT_RECORD = re.compile(r"\bCell(?:Event|Handover)\s*\w*\s*\{\s*" + NUMBER + r"|\.code\s*=\s*" + NUMBER + r"\s*[;,}]")
HEX = re.compile(r"\b0[xX]([0-9a-fA-F]+)[uUlL]*\b")
STATISTICS = re.compile(r"(?<![\w.])-\s*1024\b")

DTYPE_WORD = r"(?:\b(?:type|elemType|dtype|dataType|typeCode)\b)"
DTYPE_OP = r"\s*(?:==|!=|&=|\|=|=|&|\|)\s*\(?\s*~?\s*"
DTYPE_BARE = re.compile(DTYPE_WORD + DTYPE_OP + "(" + NUMBER + r")\b")
DTYPE_VARIABLE = re.compile(r"\bDataTypeCode\s+\w+\s*=\s*(" + NUMBER + r")\b")
DTYPE_NAMED = re.compile(DTYPE_WORD + DTYPE_OP + r"(k\w+)\b")
LOCAL_CONSTANT = re.compile(r"\bconstexpr\s+[\w:]+\s+(k\w+)\s*=\s*" + NUMBER + r"\s*;")
DTYPE_LOWEST = 0x800  # kDtSwapped: smaller words are an element size or a count

SELECTOR_X = (0x4000, 0x8000, 0x10000)
SELECTOR_Y = (0x20000, 0x40000, 0x80000)
GROUP_BITS = 0x1000 | 0x2000  # in the current group, or free


def is_selector(value):
    """One corner of a window: one horizontal and one vertical anchor bit, nothing but the group bits beside."""
    rest = value & ~GROUP_BITS
    xs = [b for b in SELECTOR_X if rest & b]
    ys = [b for b in SELECTOR_Y if rest & b]
    return len(xs) == 1 and len(ys) == 1 and rest == xs[0] | ys[0]


def strip(text):
    """Comments, strings and character literals blanked; line breaks kept so that numbers stay."""
    return product_sources.strip(text)[0]


def matching(text, start, opening, closing):
    """Index just past the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def switch_blocks(code):
    """(subject, body start, body end, nested switch spans) of every switch."""
    blocks = []
    for m in SWITCH.finditer(code):
        paren = m.end() - 1
        close = matching(code, paren, "(", ")")
        brace = code.find("{", close)
        if brace < 0:
            continue
        blocks.append((code[paren + 1:close - 1], brace, matching(code, brace, "{", "}")))
    return blocks


def dtype_findings(code, home=False):
    """(offset, what) of every data-type code written as a number or under a second name.

    home: the file is util/dtype.h, where the codes get their names."""
    found = []
    for m in DTYPE_BARE.finditer(code):
        if value(m.group(1)) >= DTYPE_LOWEST:
            found.append((m.start(), "bare data-type code"))
    for subject, start, end in switch_blocks(code):
        if re.search(DTYPE_WORD, subject):
            for m in CASE_NUMBER.finditer(code, start, end):
                if abs(value(re.search(NUMBER, m.group(0)).group(0))) >= DTYPE_LOWEST:
                    found.append((m.start(), "bare data-type code"))
    found = [(at, what) for at, what in found if not DEFINITION.match(line_at(code, at))]
    for m in DTYPE_VARIABLE.finditer(code):
        if value(m.group(1)) == 0:
            continue
        if not DEFINITION.match(line_at(code, m.start())):
            found.append((m.start(), "bare data-type code"))
        elif not home:
            found.append((m.start(), "second name for a data-type code (util/dtype.h names it)"))
    local = set(LOCAL_CONSTANT.findall(code))
    for m in DTYPE_NAMED.finditer(code):
        if m.group(1) in local:
            found.append((m.start(), "second name for a data-type code (util/dtype.h names it)"))
    return found


def findings(code, gui=True, home=False):
    """(offset, what) of every bare code in the stripped source; outside the GUI half only data-type codes."""
    if not gui:
        return dtype_findings(code, home)
    found = []
    blocks = switch_blocks(code)
    for subject, start, end in blocks:
        if not CODE_SUBJECT.search(subject):
            continue
        nested = [(s, e) for _, s, e in blocks if start < s and e <= end]
        for m in CASE_NUMBER.finditer(code, start, end):
            if not any(s <= m.start() < e for s, e in nested):
                found.append((m.start(), "numeric case on a code"))
    for m in COMPARED.finditer(code):
        if value(re.search(NUMBER, m.group(0)).group(0)) != 0:  # zero: none, or a bound
            found.append((m.start(), "code compared with a number"))
    for m in SET.finditer(code):
        if value(m.group(1)) != 0:
            found.append((m.start(), "kind, id or mode set to a number"))
    for m in SET_LOCAL.finditer(code):
        if value(m.group(1)) not in (0, -1):
            found.append((m.start(), "kind, id or mode set to a number"))
    for m in CALL.finditer(code):
        args = code[m.end():matching(code, m.end() - 1, "(", ")") - 1]
        if any(re.fullmatch(NUMBER, a.strip()) and value(a.strip()) != 0 for a in split_args(args)):
            found.append((m.start(), "number handed to " + m.group(1)))
    for m in EVENT_RECORD.finditer(code):
        found.append((m.start(), "event record with a numeric code"))
    for m in HEX.finditer(code):
        if is_selector(int(m.group(1), 16)):
            found.append((m.start(), "bare layout selector"))
    for m in STATISTICS.finditer(code):
        found.append((m.start(), "bare statistics code"))
    found = [(at, what) for at, what in found if not DEFINITION.match(line_at(code, at))]
    return found + dtype_findings(code, home)


def value(number):
    return int(number.rstrip("uUlL"), 0)


def line_at(code, offset):
    start = code.rfind("\n", 0, offset) + 1
    end = code.find("\n", offset)
    return code[start:] if end < 0 else code[start:end]


def split_args(args):
    parts, depth, cur = [], 0, []
    for c in args:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


def check_file(path, rel, gui=True):
    home = rel.replace(os.sep, "/") == "util/dtype.h"
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = strip(text)
    lines = text.split("\n")
    out = []
    for offset, what in sorted(set(findings(code, gui, home))):
        number = code.count("\n", 0, offset) + 1
        out.append(f"{rel}:{number}: {what}: {lines[number - 1].strip()}")
    return out


def main(root, paths=None):
    reports = []
    if paths:
        for p in paths:
            reports += check_file(p, p)
    else:
        gui = tuple(os.path.join(top, "") for top in FOLDERS)
        for top in sorted(set(LIBRARIES) | set(FOLDERS)):
            for rel, full in product_sources.under(root, top):
                reports += check_file(full, rel, rel.startswith(gui))
    for r in reports:
        print(r)
    if reports:
        print(f"{len(reports)} bare code(s): name them (graph/cell.h CellEventCode, gw/key.h, gw/wgt.h, gw/wkind.h,"
              " util/dtype.h)")
    return 1 if reports else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
