#!/usr/bin/env python3
"""Contrast of texts read back from pictures, as WCAG measures it.

  contrast.py png PNG X Y W H [X Y W H ...]   one line per box of a screenshot
  contrast.py pdf PDF                          one line per word of every page

Each line is "RATIO TEXT-PIXELS WHAT": the ratio of the pixel that stands out most from the box's most
common colour (what lies behind the text) against that colour, and how many pixels stand out by 3:1 or
more (how much text there is to read)."""
import re
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path


def read_ppm(data):
    # Binary PPM (P6) with a maxval of 255, as ImageMagick and pdftoppm write it.
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, pixels


def luminance(rgb):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def measure(image, box):
    width, height, pixels = image
    x, y, w, h = (int(round(v)) for v in box)
    colours = []
    for row in range(max(0, y), min(height, y + h)):
        for col in range(max(0, x), min(width, x + w)):
            i = 3 * (row * width + col)
            colours.append(tuple(pixels[i:i + 3]))
    if not colours:
        return 0.0, 0
    background = Counter(colours).most_common(1)[0][0]
    ratios = [ratio(c, background) for c in colours]
    return max(ratios), sum(1 for r in ratios if r >= 3)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == "png":
        image = read_ppm(subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout)
        numbers = [float(v) for v in sys.argv[3:]]
        for i in range(0, len(numbers), 4):
            best, count = measure(image, numbers[i:i + 4])
            print(f"{best:.2f} {count} box {' '.join(sys.argv[3 + i:7 + i])}")
        return
    # A PDF: every word where pdftotext finds it, on the page rendered at 4 pixels a point.
    scale = 4
    html = subprocess.run(["pdftotext", "-bbox", path, "-"], check=True, capture_output=True, text=True).stdout
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdftoppm", "-r", str(72 * scale), path, f"{folder}/page"], check=True)
        pages = sorted(Path(folder).glob("page*.ppm"))
        for number, page in enumerate(re.split(r"<page ", html)[1:]):
            image = read_ppm(pages[number].read_bytes())
            for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page):
                x0, y0, x1, y1 = (float(v) * scale for v in m.groups()[:4])
                best, count = measure(image, (x0, y0, x1 - x0, y1 - y0))
                print(f"{best:.2f} {count} page {number + 1} word {m.group(5)}")


main()
