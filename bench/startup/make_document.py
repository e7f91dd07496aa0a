#!/usr/bin/env python3
"""bench/startup/make_document.py <boxes> <title> <file>

Writes a document of <boxes> boxes for the start-up figures: object boxes
of a built-in class and comments, alternating in a grid of 16 columns,
each object box joined to the next one down its column by a patch line.
The window shows the top left of the grid, as a person's large document
opens; the rest lies beyond, for the canvas to size and clip."""
import json
import sys

COLUMNS = 16
STEP_X, STEP_Y = 110.0, 40.0


def document(count, title):
    boxes, lines = [], []
    above = {}
    for i in range(count):
        column, row = i % COLUMNS, i // COLUMNS
        rect = [15.0 + column * STEP_X, 15.0 + row * STEP_Y, 90.0, 22.0]
        ident = "obj-%d" % (i + 1)
        if (column + row) % 2 == 0:
            boxes.append({"box": {"id": ident, "qorclass": "newobj", "numinlets": 1,
                                  "numoutlets": 2, "patching_rect": rect,
                                  "text": "thispatcher"}})
            if column in above:
                lines.append({"patchline": {"source": [above[column], 0],
                                            "destination": [ident, 0]}})
            above[column] = ident
        else:
            boxes.append({"box": {"id": ident, "qorclass": "comment", "patching_rect": rect,
                                  "text": "comment %d" % (i + 1)}})
    return {"patcher": {"fileversion": 1, "classnamespace": "box",
                        "rect": [20.0, 40.0, 640.0, 480.0], "title": title,
                        "boxes": boxes, "lines": lines}}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[3], "w") as out:
        json.dump(document(int(sys.argv[1]), sys.argv[2]), out, indent="\t")
        out.write("\n")


if __name__ == "__main__":
    main()
