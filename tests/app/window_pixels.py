#!/usr/bin/env python3
"""tests/app/window_pixels.py <dump.xwd> <width> <height> <r,g,b> <grid x> <grid y>

Checks a window's dump (xwd's format) against a document's numbers: the
window is width x height, shows the background colour r,g,b (floats 0..1
as the document writes them) and a grid dot every grid x pixels across
and grid y pixels down, counted from the canvas's top-left pixel (the
window's, below the QOR_CANVAS_TOP rows of its menu bar). A dot
is the background taken 20 % towards black (a light background) or white
(a dark one), blended in whole bytes as the toolkit does.

Exit status 0 when every pixel is right, 1 with the first differences
otherwise, 2 when the dump cannot be read.
"""
import math
import os
import struct
import sys

HEADER_FIELDS = 25


def read_dump(path):
    data = open(path, "rb").read()
    if len(data) < 4 * HEADER_FIELDS:
        raise ValueError("too short for a window dump")
    h = struct.unpack(">%dI" % HEADER_FIELDS, data[: 4 * HEADER_FIELDS])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask,
     green_mask, blue_mask, _bits_rgb, _entries, ncolors) = h[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("an unexpected dump: version %d, format %d, %d bits a pixel"
                         % (version, pixmap_format, bits_per_pixel))
    start = header_size + 12 * ncolors
    if len(data) < start + height * bytes_per_line:
        raise ValueError("the dump ends before its pixels do")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def channel(pixel, mask):
        shift = (mask & -mask).bit_length() - 1
        return ((pixel & mask) >> shift) * 255 // (mask >> shift)

    def pixel_at(x, y):
        at = start + y * bytes_per_line + x * step
        p = int.from_bytes(data[at: at + step], order)
        return (channel(p, red_mask), channel(p, green_mask), channel(p, blue_mask))

    # The rows of the menu bar above the canvas are not the document's.
    top = int(os.environ.get("QOR_CANVAS_TOP", "0"))
    if top:
        return width, height - top, lambda x, y: pixel_at(x, y + top)
    return width, height, pixel_at


def byte(f):
    return max(0, min(255, int(math.floor(f * 255 + 0.5))))


def contrasted(colour, amount):
    r, g, b = colour
    brightness = math.sqrt((r / 255) ** 2 * 0.241 + (g / 255) ** 2 * 0.691 + (b / 255) ** 2 * 0.068)
    over = 0 if brightness >= 0.5 else 255
    keep = 255 - byte(amount)
    return tuple(over + (((c - over) * keep) >> 8) for c in colour)


def on_grid(p, step):
    n = round(p / step)
    return round(n * step) == p


def open_dump(argv, count, usage):
    """The dump named by argv[1] when argv holds count words, else None
    after saying why (the usage line, or why the dump cannot be read)."""
    if len(argv) != count:
        print(usage.strip().splitlines()[0])
        return None
    try:
        return read_dump(argv[1])
    except (OSError, ValueError) as e:
        print("cannot read the window's dump: %s" % e)
        return None


def main(argv):
    dump = open_dump(argv, 7, __doc__)
    if dump is None:
        return 2
    width, height, pixel_at = dump
    want_w, want_h = int(argv[2]), int(argv[3])
    background = tuple(byte(float(v)) for v in argv[4].split(","))
    grid_x, grid_y = float(argv[5]), float(argv[6])
    dot = contrasted(background, 0.2)
    if (width, height) != (want_w, want_h):
        print("the window is %dx%d, not %dx%d" % (width, height, want_w, want_h))
        return 1
    wrong = []
    for y in range(height):
        for x in range(width):
            want = dot if on_grid(x, grid_x) and on_grid(y, grid_y) else background
            got = pixel_at(x, y)
            if any(abs(a - b) > 1 for a, b in zip(got, want)):
                wrong.append((x, y, got, want))
    for x, y, got, want in wrong[:8]:
        print("at (%d, %d): %s, not %s" % (x, y, got, want))
    if wrong:
        print("%d of %d pixels differ" % (len(wrong), width * height))
        return 1
    print("background %s and grid dots %s every %g x %g pixels" % (background, dot, grid_x, grid_y))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
