#!/usr/bin/env python3
"""No product code writes to the file system but by the write road.

Every file the program writes goes by one road in plat/core (plat/core/filewrite.cpp): the name
resolved once, a temporary file made beside it, the backup, one rename, all through the folder's
descriptor, so that a name another account swaps between the check and the write changes
nothing. A raw write-side call anywhere else (unlink, rename, chmod, link, umask, flock,
mkstemp, an open that creates or writes, fopen for writing, an output file stream, ...) is a
second road that none of those checks cover.

Walks the product's sources under ROOT (not tests, scripts, docs, bench, fuzz or tools: the
programs of the tests and of the developers), with comments and literals blanked, and prints
each raw write-side call that the allowed list below does not name; exits 1 when there is one.
A file that defines a function of such a name (a list's own `unlink`) calls its own.
"""
import re
import sys

from product_sources import strip, walk

SKIP = {"tests", "scripts", "docs", "bench", "fuzz", "tools"}

# Calls that change the file system whatever their arguments.
ALWAYS = ("unlink unlinkat rename renameat renameat2 link linkat symlink symlinkat chmod fchmod fchmodat lchmod "
          "chown fchown lchown fchownat umask flock lockf mkstemp mkstemps mkostemp mkostemps mkdtemp tmpfile "
          "tmpnam tempnam creat truncate ftruncate mkdir mkdirat mkfifo mkfifoat mknod mknodat rmdir").split()
# Opens that write only with one of these flags.
OPENS = ("open", "open64", "openat", "openat2")
WRITE_FLAGS = re.compile(r"\bO_(?:CREAT|WRONLY|RDWR|TRUNC|APPEND|TMPFILE)\b")
# Stream opens that write with a mode holding w, a or +.
FOPENS = ("fopen", "fopen64", "freopen")
STREAMS = re.compile(r"(?<![\w.></])(?:std::)?(?:basic_)?(?:w?ofstream|w?fstream)\b")

# What may call the system directly, and why. "*" allows every call in the file.
ALLOWED = {
    ("plat/core/filewrite.cpp", "*"): "the road itself",
    ("plat/core/file.cpp", "open"): "kept files road: fileOpenOwn opens the log and the key list, never through a link",
    ("plat/core/file.cpp", "openat"): "kept files road: fileOpenOwnAt, the same in a folder's descriptor",
    ("plat/core/file.cpp", "mkdir"): "kept files road: the user's state folder, made 0700; the last part is opened "
    "without following a link and checked as the user's own",
    ("app/app.cpp", "flock"): "kept files road: the log is locked once opened by fileOpenOwn",
    ("app/app.cpp", "ftruncate"): "kept files road: the log is cut once locked",
    ("app/cmd_keylist.cpp", "ftruncate"): "kept files road: the key list is cut once opened by fileOpenOwn",
    ("plat/instance.cpp", "flock"): "runtime road: the instances' lock and slot files",
    ("plat/instance.cpp", "mkdir"): "runtime road: the runtime folder",
    ("plat/instance.cpp", "mkdirat"): "runtime road: the meeting folder, made in its checked base folder's descriptor",
    ("plat/instance.cpp", "openat"): "runtime road: the lock and slot files in the runtime folder's descriptor",
    ("plat/instance_handover.cpp", "flock"): "runtime road: the hand-over's lock file",
    ("plat/instance_handover.cpp", "unlinkat"): "runtime road: the hand-over's socket, in the runtime folder",
    ("plat/instance_handover.cpp", "openat"): "runtime road: the hand-over's lock file",
}

NAMES = ALWAYS + list(OPENS) + list(FOPENS) + ["remove"]
# A call of the C library's function: bare, or qualified by :: or std:: alone (not a member, not
# another class's function, not part of a longer name).
CALL = re.compile(r"(?<![\w.>:])(?:std::|::)?\b(" + "|".join(NAMES) + r")\s*\(")
# A definition of a function of the name in the file: the file's calls of it are its own.
DEFINITION = r"\b[\w:<>]+[*&]?\s+[*&]?{name}\s*\([^;{{}}()]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{{"


def arguments(code, open_at):
    """The text between the parenthesis at open_at and its match, and the top-level commas."""
    depth, commas = 0, 0
    for i in range(open_at, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return code[open_at + 1:i], commas
        elif c == "," and depth == 1:
            commas += 1
    return code[open_at + 1:], commas


def allowed(rel, name):
    return (rel, "*") in ALLOWED or (rel, name) in ALLOWED


def raw_writes(text):
    """(offset, name) of each raw write-side call in a source text."""
    code, _ = strip(text)
    own = {n for n in NAMES if re.search(DEFINITION.format(name=n), code)}
    found = []
    for m in CALL.finditer(code):
        name = m.group(1)
        qualified = code[m.start():m.start(1)] != ""
        if name in own and not qualified:
            continue
        args, commas = arguments(code, code.index("(", m.end(1)))
        if name in OPENS and not WRITE_FLAGS.search(args):
            continue
        if name == "remove" and (commas != 0 or not args.strip()):
            continue  # the algorithm (three arguments) or a member without any
        if name in FOPENS:
            # The mode is a literal, blanked in the code: read it from the text itself.
            start = code.index("(", m.end(1)) + 1
            raw = text[start:start + len(args)]
            modes = re.findall(r'"([^"\n]*)"', raw)
            if not modes or not re.search(r"[wa+]", modes[-1]):
                continue
        found.append((m.start(1), name))
    for m in STREAMS.finditer(code):
        found.append((m.start(), m.group(0).split("::")[-1]))
    return sorted(found)


def main(root, files=None):
    hits = 0
    chosen = [(f, f) for f in files] if files else walk(root, SKIP)
    for rel, full in chosen:
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for offset, name in raw_writes(text):
            if allowed(rel.replace("\\", "/"), name):
                continue
            print(f"{rel}:{text.count(chr(10), 0, offset) + 1}: {name}")
            hits += 1
    if hits:
        print(f"{hits} raw write-side call(s) outside the write road: go by plat/core/filewrite.h")
    return 1 if hits else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
