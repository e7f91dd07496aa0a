#!/usr/bin/env python3
"""tests/app/console_empty.py <dump.xwd>

Checks a dump of the console window (xwd's format) for what a person sees
of a console that shows no line: the window is painted (text on its menu
bar, its toolbar a band of its own colour) and the list below the
QOR_CANVAS_TOP rows of menu bar and toolbar holds no line: each of its
pixel rows is one colour across (the stripes of empty rows may differ from
one another), with no text, badge or selection in it.

Exit status 0 when so, 1 saying what differs (3 while the window is not
painted yet), 2 when the dump cannot be read.
"""
import os
import sys

from window_pixels import read_dump


def darkness(colour):
    return 255 - sum(colour) // 3


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[0])
        return 2
    try:
        width, height, pixel = read_dump(argv[1])
    except (OSError, ValueError) as e:
        print("the dump cannot be read: %s" % e)
        return 2
    top = int(os.environ.get("QOR_CANVAS_TOP", "58"))
    if height <= top + 10 or width < 100:
        print("the console window is %dx%d: too small to hold its list" % (width, height))
        return 1
    bar = [pixel(x, y) for y in range(0, 24) for x in range(0, min(width, 200))]
    list_colour = pixel(width // 2, top + 5)
    toolbar = pixel(width - 5, top - 10)
    # Unpainted, the window is one colour: the menu bar's text and the
    # toolbar's band come with the first painting.
    if not any(darkness(p) > 128 for p in bar) or toolbar == list_colour:
        print("the console window is not painted yet")
        return 3
    # Stripes of empty rows run the whole width in one colour; a line's
    # text, badge or selection does not.
    for y in range(top + 1, height - 1):
        row_colour = pixel(1, y)
        for x in range(2, width - 1):
            p = pixel(x, y)
            if p != row_colour:
                print("the console's list is not empty: %s at %d,%d in a row of %s"
                      % (p, x, y - top, row_colour))
                return 1
    print("the console shows no line")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
