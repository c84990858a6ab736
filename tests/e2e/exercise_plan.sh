#!/usr/bin/env bash
# The plan and the trainee travel with the exercise: a file that holds them, opened by a fresh trainer,
# has its plan in force and its trainee's name offered, so the PDF saved from it names the trainee and
# holds the line run against the planned line.
source "$(dirname "$0")/common.sh"

file="$OUT/planned.lovremina"
python3 - "$file" <<'PY'
import json, sys
exercise = {
    "format": "lovremina-exercise", "version": 2, "program": "lovremina test",
    "saved": "2026-12-17T10:00:00Z", "client": {"width": 525, "height": 530},
    "trainee": "Иванова Анна",
    "plan": {"format": "lovremina-plan", "version": 1, "lines": [
        {"number": 1, "start": [108.5, 400], "end": [108.5, 100], "tolerance": 15, "interval": 3}]},
    "events": [["switch", True, 0], ["tick", 10], ["tick", 10], ["fix", "1", 5], ["tick", 10],
               ["tick", 10], ["tick", 10, 5], ["fix", "1", 3], ["switch", False, 0]],
}
json.dump(exercise, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False)
PY
TRAINER_ARGS=("$file")
start_trainer

pdf="$OUT/planned.pdf"
rm -f "$pdf"
save_as "$pdf" # the name as offered: the file's
for _ in $(seq 200); do pdfinfo "$pdf" >/dev/null 2>&1 && break; sleep 0.1; done
pdfinfo "$pdf" >/dev/null 2>&1 || fail "no whole PDF was saved"
text=$(pdftotext -layout "$pdf" -)
grep -q "Обучаемый: Иванова Анна" <<<"$text" || fail "the trainee's name from the file is not on the sheet"
row=$(grep -E '^ *1 +2 ' <<<"$text" | head -n1)
[ -n "$row" ] || fail "no debrief row for line 1 with its 2 fixes"
# The figures against the plan stand in the table's second part, which leads with the line again.
judged=$(grep -E '^ *1 .* да *$' <<<"$text" | head -n1)
[ -n "$judged" ] || fail "line 1 is not judged against the plan"
# The plan's tolerance (15 m) and interval (3 s) stated on the line's row, the rule above the table, the
# totals under it, and the trainee in the PDF's properties.
grep -qE '^ *1 +15\.00 +3 ' <<<"$judged" || fail "line 1's planned tolerance and interval are not stated: $judged"
grep -q "Галс зачтён, если в допуске не менее 95 %" <<<"$text" || fail "the rule a line passes by is not stated"
grep -qE '^ *Итого +2 ' <<<"$text" || fail "no totals row"
pdfinfo "$pdf" | grep -qE '^Author: +Иванова Анна$' || fail "the PDF's Author is not the trainee"
echo "exercise plan: ok: $row / $judged"
