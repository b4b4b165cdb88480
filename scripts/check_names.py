#!/usr/bin/env python3
"""Each constant the product names `k...` has one definition that is compiled.

Walks the product's sources under ROOT (not tests, tools, fuzz targets, benches, builds or
hidden folders) for `constexpr` constants named `k...` at namespace scope (members of classes
and constants inside functions are the scope's own) and prints each name defined more than
once where two of the definitions can be compiled together; exits 1 when there is one. Two
branches of one `#if` chain count once, and what stands under `#if 0` is never compiled.

A name defined twice on purpose, each a file's own (in an anonymous namespace or `static`, in
a .cpp file, or in a .inc that one .cpp includes), passes when every one of its definitions says why on its line or in the comment
just above it: `// file-local: <why>`. Two homes of one value drift apart; one home keeps them
together.
"""
import os
import re
import sys

from product_sources import strip, walk

SKIP = {"tests", "scripts", "docs", "fuzz", "bench", "tools", "samples"}
MARK = re.compile(r"//\s*file-local:\s*\S")
NAME = re.compile(r"\b(k[A-Z]\w*)\s*(?:\[[^\]]*\]\s*)*$")
MORE = re.compile(r"\s*(k[A-Z]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|\{)")
AGGREGATE = re.compile(r"^\s*(?:template\s*<[^{]*>\s*)?(?:typedef\s+)?(?:class|struct|union|enum)\b")


def definitions(rel, text):
    """(name, line, #if branches, file-local, says why) of each namespace-scope constexpr k-name."""
    code, comments = strip(text)
    lines = code.split("\n")
    found = []
    chains = []  # [chain id, branch, dead] of each open #if
    next_chain = 0
    scopes = []  # "ns" a named namespace or extern "C", "anon" an anonymous one, "other" any other brace
    chars = []  # the statement at namespace scope, a character at a time
    at_line = []  # the line of each of its characters
    head_end = None  # where its declarators end: its first top-level '=' or '{'
    brace_at = None  # where its first top-level '{' opens

    def said_why(number):
        said = list(comments.get(number, []))
        k = number - 1
        while k >= 1 and not lines[k - 1].strip() and comments.get(k):
            said = comments[k] + said
            k -= 1
        return any(MARK.search(c) for c in said)

    def record():
        text_ = "".join(chars)
        cut = head_end if head_end is not None else len(text_)
        head = text_[:cut]
        if not re.search(r"\bconstexpr\b", head) or any(c[2] for c in chains):
            return
        names = []
        m = NAME.search(head.rstrip())
        if m:
            names.append((m.group(1), at_line[m.start(1)]))
        # Further declarators: ", kOther = ..." at the statement's top level.
        depth = 0
        for j in range(cut, len(text_)):
            ch = text_[j]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
            elif ch == "," and depth == 0:
                mm = MORE.match(text_, j + 1)
                if mm:
                    names.append((mm.group(1), at_line[mm.start(1)]))
        # A .inc is a piece of the one .cpp that includes it, inside that file's namespace.
        local = rel.endswith(".inc") or (
            ("anon" in scopes or re.search(r"(?:^|\s)static\b", head) is not None) and rel.endswith((".cpp", ".cc")))
        branches = tuple((c[0], c[1]) for c in chains)
        for name, number in names:
            found.append((name, number, branches, local, said_why(number)))

    continued = False
    for number, raw in enumerate(lines, 1):
        stripped = raw.strip()
        if continued or stripped.startswith("#"):
            if not continued:
                directive = re.match(r"#\s*(\w+)\s*(.*)", stripped)
                word = directive.group(1) if directive else ""
                cond = directive.group(2).strip() if directive else ""
                if word in ("if", "ifdef", "ifndef"):
                    chains.append([next_chain, 0, word == "if" and cond in ("0", "(0)")])
                    next_chain += 1
                elif word in ("elif", "else") and chains:
                    chains[-1][1] += 1
                    chains[-1][2] = word == "elif" and cond in ("0", "(0)")
                elif word == "endif" and chains:
                    chains.pop()
            continued = raw.rstrip().endswith("\\")
            continue
        at_ns = all(s != "other" for s in scopes)
        for ch in raw + "\n":
            if not at_ns:
                if ch == "{":
                    scopes.append("other")
                elif ch == "}":
                    scopes.pop()
                    at_ns = all(s != "other" for s in scopes)
                    if at_ns:
                        head = "".join(chars[:brace_at])
                        # A function's body follows its parameters; kRows{...} is a constant's value.
                        if "(" in head and "=" not in head and not AGGREGATE.search(head):
                            chars, at_line, head_end, brace_at = [], [], None, None  # a function's body
                            continue
                if chars:
                    chars.append(ch)
                    at_line.append(number)
                continue
            if ch == "{":
                before = "".join(chars).rstrip()
                if re.search(r"(?:^|\s)namespace$", before):
                    scopes.append("anon")
                elif re.search(r"(?:^|\s)namespace\s+[\w:]+$", before) or re.search(r'\bextern\s*"\s*"$', before):
                    scopes.append("ns")
                else:
                    brace_at = len(chars)
                    if head_end is None and "(" not in before:
                        head_end = len(chars)  # a constant given by braces alone: kRows{...}, kTable[] {...}
                    scopes.append("other")
                    chars.append(ch)
                    at_line.append(number)
                    at_ns = False
                    continue
                chars, at_line, head_end, brace_at = [], [], None, None
            elif ch == "}":
                if scopes:
                    scopes.pop()
                chars, at_line, head_end, brace_at = [], [], None, None
            elif ch == ";":
                record()
                chars, at_line, head_end, brace_at = [], [], None, None
            else:
                if ch == "=" and head_end is None:
                    before = "".join(chars)
                    # The first '=' outside brackets that is no part of an operator (==, <=, >=, !=).
                    if before and before[-1] not in "=<>!" and before.count("(") == before.count(")") \
                            and before.count("[") == before.count("]"):
                        head_end = len(chars)
                if chars or not ch.isspace():
                    chars.append(ch)
                    at_line.append(number)
    return found


def exclusive(a, b):
    """Two definitions of one file on different branches of one #if chain."""
    mine = dict(a)
    return any(chain in mine and mine[chain] != branch for chain, branch in b)


def main(root, files=None):
    chosen = [(os.path.relpath(f, root), f) for f in files] if files else walk(root, SKIP)
    by_name = {}
    for rel, full in chosen:
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name, number, branches, local, said in definitions(rel, text):
            by_name.setdefault(name, []).append((rel, number, branches, local, said))
    found = 0
    for name in sorted(by_name):
        defs = by_name[name]
        together = [d for d in defs
                    if any(o is not d and not (o[0] == d[0] and exclusive(o[2], d[2])) for o in defs)]
        if len(together) < 2 or all(d[3] and d[4] for d in together):
            continue
        found += 1
        for rel, number, _, local, said in together:
            why = "" if local and said else (" (file-local, says no why)" if local else "")
            print(f"{rel}:{number}: {name}{why}")
    if found:
        print(f"{found} name(s) defined more than once: give each one home, or say why each file keeps its own "
              "(// file-local: why)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
