"""What a rectangle of a window's dump shows, as counts a script compares.

  region_pixels.py count <dump> X Y W H
      pixels in the rectangle that differ from its most common colour
      (text, lines and frames drawn over a background)
  region_pixels.py changed <dump> <other dump> X Y W H
      pixels in the rectangle that differ between the two dumps
  region_pixels.py near <dump> X Y W H R G B
      pixels in the rectangle within T (default 24) of the colour R G B in
      every channel (a page's background, a placeholder's grey; a glyph
      or a mark of a known colour with a tighter T)
  region_pixels.py top <dump> X Y W H R G B [T]
      the first row of the rectangle holding such a pixel, -1 for none
      (where a mark of a known colour begins)

The rectangle is clipped to the dumps; the count goes to standard output.
"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_pixels import read_dump  # noqa: E402


def clipped(width, height, x, y, w, h):
    x0, y0 = max(0, x), max(0, y)
    return range(x0, min(width, x + w)), range(y0, min(height, y + h))


def count(path, x, y, w, h):
    width, height, pixel_at = read_dump(path)
    xs, ys = clipped(width, height, x, y, w, h)
    colours = collections.Counter(pixel_at(i, j) for j in ys for i in xs)
    if not colours:
        return 0
    return sum(colours.values()) - colours.most_common(1)[0][1]


def changed(path, other, x, y, w, h):
    width, height, a = read_dump(path)
    width2, height2, b = read_dump(other)
    xs, ys = clipped(min(width, width2), min(height, height2), x, y, w, h)
    return sum(1 for j in ys for i in xs if a(i, j) != b(i, j))


def near(path, x, y, w, h, r, g, b, t=24):
    width, height, pixel_at = read_dump(path)
    xs, ys = clipped(width, height, x, y, w, h)
    return sum(1 for j in ys for i in xs if is_near(pixel_at(i, j), (r, g, b), t))


def is_near(pixel, want, t):
    return all(abs(c - v) <= t for c, v in zip(pixel[:3], want))


def top(path, x, y, w, h, r, g, b, t=24):
    width, height, pixel_at = read_dump(path)
    xs, ys = clipped(width, height, x, y, w, h)
    for j in ys:
        if any(is_near(pixel_at(i, j), (r, g, b), t) for i in xs):
            return j
    return -1


def main(argv):
    try:
        if len(argv) == 7 and argv[1] == "count":
            print(count(argv[2], *map(int, argv[3:7])))
            return 0
        if len(argv) in (10, 11) and argv[1] in ("near", "top"):
            mode = near if argv[1] == "near" else top
            print(mode(argv[2], *map(int, argv[3:])))
            return 0
        if len(argv) == 8 and argv[1] == "changed":
            print(changed(argv[2], argv[3], *map(int, argv[4:8])))
            return 0
    except (OSError, ValueError) as e:
        print("unreadable dump: %s" % e, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
