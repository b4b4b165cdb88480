"""The product's source files under a root, for the tree checks run as tests.

Skips the named top folders, builds and hidden folders; yields (path relative to root, full
path) in a stable order.
"""
import os

SOURCES = (".cpp", ".cc", ".h", ".hpp", ".inc")


def walk(root, skip):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top.startswith(".") or top.startswith("build") or top in skip:
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root), full
