#!/usr/bin/env python3
#
# scripts/check-layers.py
# Fails when a product folder includes a header of a folder above it.
# A folder may use its own headers, those of lower folders and the public
# qor/*.h; tests/, bench/ and fuzz/ sit outside the order and may use any.
#
# usage: check-layers.py [source-root]
#
import os
import re
import sys

LAYERS = [
    "platform", "core", "runtime", "files", "patcher", "boxes", "graphics",
    "styles", "patcherview", "windows", "dataview", "parameters", "objects",
    "midiaudio", "browser", "projects", "docs", "apilink", "app",
]

RANK = {name: i for i, name in enumerate(LAYERS)}
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".mm", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')


def upward_includes(root, folder):
    """Yields (path, line number, included folder) for each include of a
    folder ranked above `folder`."""
    rank = RANK[folder]
    for base, dirs, files in os.walk(os.path.join(root, folder)):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(base, name)
            with open(path, encoding="utf-8", errors="replace") as src:
                for number, line in enumerate(src, 1):
                    match = INCLUDE.match(line)
                    if match and RANK.get(match.group(1), -1) > rank:
                        yield path, number, match.group(1)


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    missing = [f for f in LAYERS if f != "app" and
               not os.path.isdir(os.path.join(root, f))]
    if missing:
        print("check-layers: no such folder under %s: %s" %
              (root, ", ".join(missing)), file=sys.stderr)
        return 2
    found = []
    for folder in LAYERS:
        for path, number, target in upward_includes(root, folder):
            found.append("%s:%d includes higher-folder header (%s above %s)" %
                         (os.path.relpath(path, root), number, target, folder))
    for line in found:
        print(line)
    if found:
        print("check-layers: %d upward include(s); lowest first the order is: %s"
              % (len(found), ", ".join(LAYERS)))
        return 1
    print("check-layers: no upward includes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
