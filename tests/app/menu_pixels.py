#!/usr/bin/env python3
"""tests/app/menu_pixels.py rows|mark|painted <menu dump.xwd> [row top]

Reads an open menu's pixels (xwd's format) as a person reads them.
rows: the last three rows must be the windows "Aa", the long title and
"Untitled1" in that order, known by the width of their text (short, long,
middle). mark: prints "mark" when a check mark shows left of the text of
the row starting at the row top (default 0, the first row), else "none".
painted: the first row shows its text (a menu is mapped before it is
painted). Exit status 0 when the menu reads as wanted, 1 otherwise, 2 when the
dump cannot be read.
"""
import sys

from window_pixels import read_dump

ROW = 21  # the height of a menu row


def ink(pixel):
    return sum(pixel) < 3 * 110


def text_right(width, pixel_at, centre):
    """The rightmost dark pixel of the row around centre, -1 for none."""
    right = -1
    for y in range(centre - 6, centre + 7):
        for x in range(width):
            if ink(pixel_at(x, y)):
                right = max(right, x)
    return right


def main(argv):
    if len(argv) not in (3, 4) or argv[1] not in ("rows", "mark", "painted"):
        print(__doc__.strip().splitlines()[0])
        return 2
    try:
        width, height, pixel_at = read_dump(argv[2])
    except (OSError, ValueError) as e:
        print("cannot read the menu's dump: %s" % e)
        return 2
    if argv[1] == "painted":
        return 0 if text_right(width, pixel_at, ROW // 2) > 0 else 1
    if argv[1] == "mark":
        top = int(argv[3]) if len(argv) == 4 else 0
        dark = sum(1 for y in range(top + 4, top + 19) for x in range(2, 18) if ink(pixel_at(x, y)))
        print("mark" if dark > 6 else "none")
        return 0
    rights = [text_right(width, pixel_at, height - 12 - ROW * k) for k in (2, 1, 0)]
    print("text ends of the last three rows: %s" % rights)
    short, long_, middle = rights
    if not (0 < short < middle < long_):
        print("not Aa, the long title, Untitled1")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
