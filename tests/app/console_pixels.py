#!/usr/bin/env python3
"""tests/app/console_pixels.py <dump.xwd> <theme file>

Checks the console window's dump against the theme's colours: an error
row's background (either of the two error backgrounds, by the row's
parity), the two stripes of plain rows, and the badge's blue ellipse
beside the row that shows a value. Exit status 0 when all are seen, 1
naming what is missing, 2 when the dump cannot be read.
"""
import json
import sys

from window_pixels import read_dump


def theme_colours(path):
    colours = {}
    data = json.load(open(path))

    def walk(node):
        if isinstance(node, dict):
            if "id" in node and "oncolor" in node:
                colours[node["id"]] = tuple(int(c * 255) for c in node["oncolor"][:3])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(data)
    return colours


def near(a, b, tolerance=3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[0])
        return 2
    try:
        width, height, pixel = read_dump(argv[1])
    except (OSError, ValueError) as e:
        print("the dump cannot be read: %s" % e)
        return 2
    theme = theme_colours(argv[2])
    wanted = {
        "an error row": [theme["qorwindow_errorbackground"], theme["qorwindow_errorbackground2"]],
        "a plain row": [theme["inspector_background"]],
        "a striped row": [theme["refbar_stripe2"]],
    }
    column = [pixel(width // 2, y) for y in range(height)]
    missing = [name for name, colours in wanted.items()
               if not any(near(p, c) for p in column for c in colours)]
    badge = (95, 173, 210)
    if not any(near(pixel(x, y), badge, 4) for y in range(height) for x in range(0, min(30, width))):
        missing.append("the badge")
    if missing:
        print("the console window shows no %s" % ", no ".join(missing))
        return 1
    print("the console window shows error rows, stripes and the badge")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
