#!/usr/bin/env bash
# Saves cut short, on the built trainer: closing the window while a slow save of the sheet runs stops
# the save, and the old file stays as it was with nothing beside it.
# Usage: save_cut_short.sh path/to/lovremina output-dir path/to/wm_delete_window
source "$(dirname "$0")/common.sh"
CLOSE=${3:?usage: $0 path/to/lovremina output-dir path/to/wm_delete_window}

home="$OUT/home"
rm -rf "$home"
mkdir -p "$home"
TRAINER_ENV=(HOME="$home" XDG_CACHE_HOME="$OUT/cache" XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data")

# An exercise of 20,000 lines of one fix each, in columns up and down the sheet: its sheet's debrief
# runs to some 650 pages, which take seconds to draw after the chart's. A tick after the end of a line
# lays no sounding, so only the fixes carry depths.
exercise="$OUT/long.lovremina"
python3 - "$exercise" <<'PY'
import json, sys
events = [["switch", True, 0]]
for i in range(20000):
    if i % 40 == 0:
        up = (i // 40) % 2 == 0
        events += [["dial", True, -90.0], ["tick", 10], ["dial", True, 1e-9 if up else 180.0]]
    events += [["tick", 10], ["fix", "1", i % 10], ["end", "1"]]
header = {"format": "lovremina-exercise", "version": 1, "program": "save_cut_short.sh",
          "saved": "2026-12-16T12:00:00Z", "client": {"width": 525, "height": 530}}
with open(sys.argv[1], "w") as out:
    json.dump(dict(header, events=events), out, separators=(",", ":"))
PY

# files: the home's entries, in one line.
files() { ls -A "$home" | LC_ALL=C sort | tr '\n' ' '; }
# temporary NAME: the hidden temporary file of a save of NAME under way, or nothing.
temporary() { ls -A "$home" | grep -E "^\\.$1\\.[A-Za-z0-9]{6}~\$" | head -n1 || true; }

# save_until_debrief: saves the sheet as sheet.svg over the old one, and returns once the save has come
# to the debrief's pages.
save_until_debrief() {
    save_as "sheet.svg"
    answer '^Ловремина$' "$YES" "$1" # replace it
    local at="" _
    for _ in $(seq 300); do
        at=$(temporary sheet.svg)
        [ -n "$at" ] && grep -q -m1 'Разбор галсов' "$home/$at" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "$1: the save never came to the debrief (the home: $(files))"
}

# 1. The window closed during the save: the trainer ends at once, and the save with it.
printf 'the old sheet\n' >"$home/sheet.svg"
TRAINER_ARGS=("$exercise")
start_trainer
save_until_debrief "closed"
"$CLOSE" "$WINDOW" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$APP_PID" 2>/dev/null && fail "closed: the trainer still runs 10 s after its window was closed"
[ "$(cat "$home/sheet.svg")" = "the old sheet" ] || fail "closed: the save went on and replaced sheet.svg"
[ "$(files)" = "sheet.svg " ] || fail "closed: left beside it: $(files)"
echo "closed: the save stopped with the window; sheet.svg as it was, nothing beside it"
