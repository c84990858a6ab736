#!/usr/bin/env python3
"""The solid marks of one colour in a screenshot: the vessels and the fix marks a map fills with it.

  solid_marks.py PNG RRGGBB

Prints one line "X Y" per mark, its centre in the picture's pixels. A mark is a group of touching
pixels each of which stands amid a 5x5 square of exactly the colour: the inside of a filled circle or
square some 6 pixels or more across. Antialiased strokes and text in the same colour have no such
inside, so a track drawn in it or a name written in it counts for nothing."""
import re
import subprocess
import sys


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    colour = bytes.fromhex(argv[2])
    data = subprocess.run(["convert", argv[1], "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    # Binary PPM: "P6", width, height, maxval and one white space, then the pixels.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    same = [[pixels[3 * (y * width + x):3 * (y * width + x) + 3] == colour for x in range(width)]
            for y in range(height)]
    inside = set()
    for y in range(2, height - 2):
        row = same[y]
        for x in range(2, width - 2):
            if row[x] and all(same[y + dy][x + dx] for dy in range(-2, 3) for dx in range(-2, 3)):
                inside.add((x, y))
    seen = set()
    for start in sorted(inside):
        if start in seen:
            continue
        group = [start]
        seen.add(start)
        for x, y in group:
            for step in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                near = (x + step[0], y + step[1])
                if near in inside and near not in seen:
                    seen.add(near)
                    group.append(near)
        print(sum(x for x, _ in group) // len(group), sum(y for _, y in group) // len(group))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
