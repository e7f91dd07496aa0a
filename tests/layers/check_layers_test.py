#!/usr/bin/env python3
#
# tests/layers/check_layers_test.py
# The layer check on small made-up trees: what it lets through, what it
# names, and that a tree it cannot read is an error rather than a pass.
#
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                      "..", "..", "scripts", "check-layers.py")
FOLDERS = ["platform", "core", "runtime", "files", "patcher", "boxes",
           "graphics", "styles", "patcherview", "windows", "dataview",
           "parameters", "objects", "midiaudio", "browser", "projects",
           "docs", "apilink", "app"]


def run_check(files):
    """Writes the files into a tree of empty product folders and runs the
    check on it; answers (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for folder in FOLDERS:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayers(unittest.TestCase):
    def test_allowed_includes_pass(self):
        cases = {
            "own folder": {"core/a.cpp": '#include "core/text/b.h"\n'},
            "lower folder": {"patcher/a.cpp": '#include "runtime/x.h"\n'},
            "public headers": {"core/a.cpp": '#include "qor/types.h"\n'},
            "system headers": {"core/a.cpp": "#include <vector>\n"},
            "tests include anything": {"tests/a.cpp": '#include "app/x.h"\n'},
            "bench includes anything": {"bench/a.cpp": '#include "docs/x.h"\n'},
            "a commented-out include": {"core/a.cpp": '// #include "app/x.h"\n'},
            "an unknown folder": {"core/a.cpp": '#include "juce-patches/x.h"\n'},
        }
        for label, files in cases.items():
            with self.subTest(label):
                code, out = run_check(files)
                self.assertEqual(code, 0, out)

    def test_every_upward_include_is_named_with_its_line(self):
        code, out = run_check({
            "core/text/a.cpp": '#include "core/b.h"\n#include "objects/t.h"\n',
            "runtime/b.h": '#pragma once\n  #  include "patcher/p.h"\n',
            "docs/c.cpp": '#include "app/main.h"\n#include "files/f.h"\n',
        })
        self.assertEqual(code, 1, out)
        named = [line for line in out.splitlines() if "includes higher-folder" in line]
        self.assertEqual(len(named), 3, out)
        for where in ("core/text/a.cpp:2 ", "runtime/b.h:2 ", "docs/c.cpp:1 "):
            self.assertIn(where, out)

    def test_a_tree_without_the_product_folders_fails(self):
        with tempfile.TemporaryDirectory() as root:
            done = subprocess.run([sys.executable, SCRIPT, root],
                                  capture_output=True, text=True)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("no such folder", done.stderr)


if __name__ == "__main__":
    unittest.main()
