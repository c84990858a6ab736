#!/usr/bin/env bash
# The sheet an instructor grades: after a long run that takes the vessel far beyond the survey sheet,
# a PDF saved through Ctrl+S with the trainee's name, read back with pdftotext -bbox. Every text is
# between 8 and 12 points; the sheet is at the scale its page states; the grid's coordinates, the
# legend, the name, the overview of what lies beyond the map's frame and the debrief table with a row
# for every line run are there.
source "$(dirname "$0")/common.sh"
start_trainer

# A second a tick, 10 units a tick due north from the sheet's lower edge: after 50 ticks the vessel is
# some 400 units above the sheet's top, further than the map's frame reaches at the sheet's scale.
click 39 65 # "Ход" on
sleep 1.2
click 301 65 # "ОМС"
for second in $(seq 50); do
    sleep 1
    case $second in
    10 | 30 | 49) click 301 65 ;; # "ОМС"
    20) click 317 20 ;;           # "Конец галса": a second line
    esac
done
click 39 65 # stopped
sleep 0.5

pdf="$OUT/sheet.pdf"
rm -f "$pdf"
xdotool key ctrl+s
wait_window '^Обучаемый$' >/dev/null
sleep 0.3
type_text "Иванова Мария"
xdotool key Return
dialog=$(wait_window 'Сохранить')
sleep 0.5
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 20 "$pdf"
xdotool key Return
for _ in $(seq 200); do pdfinfo "$pdf" >/dev/null 2>&1 && break; sleep 0.1; done
pdfinfo "$pdf" >/dev/null 2>&1 || fail "no whole PDF was saved"
pdftotext -bbox "$pdf" "$OUT/sheet.html"

# The scale is checked on the grid: the sheet centres each coordinate's text on its grid line along
# the frame's top edge, so the distance between the first and the last of those centres, over the
# difference of their values, is the millimetres a chart unit measures on paper. Over the sheet's
# width of 325 units at the design size, it must agree with the stated scale within 0.5 mm.
python3 - "$OUT/sheet.html" <<'EOF' || fail "the sheet is not as stated (see above)"
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/1999/xhtml}"
MM = 25.4 / 72
# pdftotext gives a word of Liberation Sans the height of its ascent and descent.
HEIGHT_PER_POINT = 0.905 + 0.212
SHEET_WIDTH = 325

text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r"<!DOCTYPE[^>]*>", "", text)
root = ET.fromstring(text)
pages = []
for page in root.iter(NS + "page"):
    words = []
    for w in page.iter(NS + "word"):
        box = [float(w.get(k)) for k in ("xMin", "yMin", "xMax", "yMax")]
        words.append((w.text or "", box))
    pages.append(words)
problems = []


def check(ok, what):
    if not ok:
        problems.append(what)


check(len(pages) >= 3, f"{len(pages)} pages, not the chart's, the tracing's and the overview's")
for number, words in enumerate(pages, 1):
    for word, (x0, y0, x1, y1) in words:
        points = (y1 - y0) / HEIGHT_PER_POINT
        check(7.95 <= points <= 12.05, f"page {number}: '{word}' at {points:.2f} pt")

first = pages[0]
joined = " ".join(w for w, _ in first)
stated = re.search(r"Масштаб 1:(\d+)", joined)
check(stated is not None, "no stated scale on the first page")
header = max((b[3] for w, b in first if w == "Карта"), default=0)
numbers = [(int(w), b) for w, b in first if re.fullmatch(r"-?\d+", w) and b[1] > header]
# The grid's top row: the highest row of three numbers or more (a fix's number cut by the frame may
# stand alone above it).
rows_at = {}
for v, b in numbers:
    rows_at.setdefault(round(b[1] * 2) / 2, []).append(v)
top = min((y for y, vs in rows_at.items() if len(vs) >= 3), default=0)
row = sorted((v, (b[0] + b[2]) / 2 * MM) for v, b in numbers if abs(b[1] - top) < 0.5)
check(len(row) >= 3, f"the grid's coordinates along the top edge: {row}")
if stated and len(row) >= 3:
    scale = 1000 / float(stated.group(1))  # millimetres a metre of the ground, a chart unit
    measured = (row[-1][1] - row[0][1]) / (row[-1][0] - row[0][0])
    check(abs(measured - scale) * SHEET_WIDTH <= 0.5,
          f"the sheet measures {measured * SHEET_WIDTH:.2f} mm, not {scale * SHEET_WIDTH:.2f}")
    check(all(v % 50 == 0 for v, _ in row), f"grid coordinates off the 50s: {row}")
    print(f"scale {scale} mm a unit stated, {measured:.4f} measured over {len(row)} grid lines")
# The northings along the left edge grow upward.
left = min((b[0] for _, b in numbers), default=0)
column = sorted(((b[1] + b[3]) / 2, v) for v, b in numbers if abs(b[0] - left) < 3)
check(len(column) >= 3 and all(a[1] > b[1] for a, b in zip(column, column[1:])),
      f"the northings along the left edge do not grow upward: {column}")
for word in ("ОМС", "галс", "подпись", "глубина", "судно", "планшет"):
    check(any(w == word for w, _ in first), f"no '{word}' in the legend")
check("Обучаемый: Иванова Мария" in joined, "the trainee's name is not in the title block")
check(any(any(w == "Обзор" for w, _ in p) for p in pages[1:]), "no overview page")

# The debrief table: a row for every line run, under a header repeated on every page of it.
lines = re.search(r"галсы: (.*?) —", joined)
run = len(lines.group(1).split(", ")) if lines else 0
check(run > 0, "the title block names no line run")
table = [p for p in pages if any(w == "Разбор" for w, _ in p)]
check(bool(table), "no debrief page")
rows = 0
for words in table:
    # The header's titles wrap and stand on the row's bottom, as "Галс" does; the totals close the
    # table, and under them the instructor signs.
    top = max(b[3] for w, b in words if w == "Галс")
    end = min((b[1] for w, b in words if w == "Итого"), default=float("inf"))
    rows += len({round(b[1], 1) for w, b in words if top < b[1] < end})
check(rows == run, f"the debrief has {rows} rows for {run} lines")
last = " ".join(w for w, _ in table[-1]) if table else ""
for word in ("Итого", "Замечания", "Оценка:", "Подпись"):
    check(word in last, f"no '{word}' on the debrief's last page")
print(f"debrief: {rows} rows for {run} lines")

for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
EOF
echo "sheet: ok ($(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }') pages)"
