"""The product's source files under a root, and their code without comments and literals, for
the tree checks run as tests.

walk skips the named top folders, builds and hidden folders; it and under yield (path relative
to root, full path) in a stable order.
"""
import os
import re

SOURCES = (".cpp", ".cc", ".h", ".hpp", ".inc")


def under(root, top):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCES):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root), full


def walk(root, skip):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith(".") or top.startswith("build") or top in skip:
            continue
        yield from under(root, top)


def strip(text):
    """The code with comments and literals blanked (line breaks kept), and each line's comments."""
    code = []
    comments = {}
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            comments.setdefault(line, []).append(text[i:j])
            code.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            part = text[i:j]
            for k, piece in enumerate(part.split("\n")):
                comments.setdefault(line + k, []).append(piece)
            line += part.count("\n")
            code.append(re.sub(r"[^\n]", " ", part))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_at = text.find("(", i + 2)
            delim = text[i + 2:open_at]
            j = text.find(")" + delim + '"', open_at)
            j = n if j < 0 else j + len(delim) + 2
            part = text[i:j]
            line += part.count("\n")
            code.append('""' + re.sub(r"[^\n]", " ", part[2:]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                code.append(c)
                i += 1
                continue
            code.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            if c == "\n":
                line += 1
            code.append(c)
            i += 1
    return "".join(code), comments
