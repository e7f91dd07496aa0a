#!/usr/bin/env python3
"""Prints the test suites that must run one test a process.

usage: own-display-suites.py PATTERN SOURCE...

A suite qualifies when its file, or a project header the file reaches
through its includes, matches PATTERN (a regular expression naming what
starts a display of the test's own). Prints GoogleTest filter patterns, one
a line: Suite.* and, for parameterised suites, */Suite.*.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SUITE = re.compile(r"\bTEST(?:_F|_P)?\(\s*([A-Za-z_]\w*)\s*,")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    pattern = re.compile(sys.argv[1])
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bases = (top, os.path.join(top, "tests"))
    known = {}

    def reaches(path):
        if path in known:
            return known[path]
        known[path] = False  # a cycle reaches nothing new
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return False
        found = pattern.search(text) is not None
        for name in INCLUDE.findall(text):
            if found:
                break
            for base in (os.path.dirname(path),) + bases:
                header = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(header):
                    found = reaches(header)
                    break
        known[path] = found
        return found

    suites = []
    for source in sys.argv[2:]:
        if reaches(source):
            with open(source, encoding="utf-8", errors="replace") as f:
                for suite in SUITE.findall(f.read()):
                    if suite not in suites:
                        suites.append(suite)
    for suite in suites:
        print("%s.*\n*/%s.*" % (suite, suite))


if __name__ == "__main__":
    main()
