#!/usr/bin/env python3
"""No two headers of the tests declare the same name in one namespace.

usage: check-test-headers.py TOP

Every folder's tests link into one program: two headers that define, say,
qor::test::Listener differently (or two inline helpers of one signature)
break the one-definition rule, and the linker keeps one of them for all,
silently. Reads the headers under TOP/tests the way the batch packer reads
sources and names every clash.
"""
import collections
import importlib.util
import os
import sys


def packer(top):
    spec = importlib.util.spec_from_file_location(
        "batch_sources", os.path.join(top, "scripts", "batch-sources.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def clashes(top):
    reader = packer(top)
    where = collections.defaultdict(set)
    for folder, dirs, files in os.walk(os.path.join(top, "tests")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".h"):
                path = os.path.join(folder, name)
                for namespace, names in reader.Reading(path).in_namespace.items():
                    for declared in names:
                        where[(namespace, declared)].add(os.path.relpath(path, top))
    return {key: paths for key, paths in where.items() if len(paths) > 1}


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    found = clashes(argv[1])
    for (namespace, name), paths in sorted(found.items()):
        print(f"{namespace + '::' if namespace else ''}{name} is declared in "
              + ", ".join(sorted(paths)) + ": give each its own name or share one header")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
