#!/usr/bin/env python3
"""tests/app/drawn_pixels.py <dump.xwd>

Checks the window of tests/patcherview/fixtures/drawn_document.qorpat
against that document's numbers: each box's fill beside its text and its
bands above and below the text (the box's "color"), the background beside
it, the straight line's colour half-way down from its outlet and the
cornered line's colour between its corners. The window shows the canvas
at zoom 1 with the canvas origin at its top-left pixel (every box lies at
positive coordinates).

Exit status 0 when every place is right, 1 with the differences
otherwise, 2 when the dump cannot be read.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_pixels import byte, open_dump  # noqa: E402

BACKGROUND = (0.95, 0.95, 0.95)
BAND = (0.2, 0.2, 0.6)
# x, y, width, height, fill
BOXES = [
    (20, 10, 80, 22, (0.9, 0.8, 0.2)),
    (20, 100, 80, 22, (0.3, 0.7, 0.9)),
    (115, 100, 80, 22, (0.8, 0.4, 0.7)),
]
# A line leaves the middle of its outlet's tab, which lies within the
# first 14 units of the box for outlet 0.
STRAIGHT = (0.9, 0.1, 0.1)   # obj-1 outlet 0 straight down to obj-2
CORNERED = (0.1, 0.6, 0.1)   # obj-1 outlet 1 round corners at height 60 to obj-3


def rgb(c):
    return tuple(byte(v) for v in c)


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(argv):
    dump = open_dump(argv, 2, __doc__)
    if dump is None:
        return 2
    width, height, pixel_at = dump
    wrong = []

    def expect(x, y, colour, label, tolerance=3, radius=0, across=None):
        want = rgb(colour)
        seen = []
        xs = range(-radius, radius + 1) if across is None else range(across[0], across[1] + 1)
        for dy in range(-radius, radius + 1):
            for dx in xs:
                px, py = int(x) + dx, int(y) + dy
                if 0 <= px < width and 0 <= py < height:
                    got = pixel_at(px, py)
                    if near(got, want, tolerance):
                        return
                    seen.append(got)
        wrong.append("%s at (%g, %g): %s, not %s" % (label, x, y, seen[:3], want))

    for i, (x, y, w, h, fill) in enumerate(BOXES, 1):
        expect(x + w - 4, y + h / 2, fill, "box %d's fill" % i)
        expect(x + w - 10, y + 2, BAND, "box %d's band above the text" % i)
        expect(x + w / 2, y + h - 3, BAND, "box %d's band below the text" % i)
        expect(x + w + 10, y + h / 2, BACKGROUND, "the background beside box %d" % i)
    source = BOXES[0]
    expect(source[0], (source[1] + source[3] + BOXES[1][1]) / 2, STRAIGHT,
           "the straight line half-way down", tolerance=60, radius=1, across=(0, 14))
    expect((source[0] + source[2] - 3.5 + BOXES[2][0] + 3.5) / 2, 60, CORNERED,
           "the cornered line between its corners", tolerance=60, radius=3)
    for line in wrong:
        print(line)
    if wrong:
        return 1
    print("three boxes' fills and bands and two lines where the document puts them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
