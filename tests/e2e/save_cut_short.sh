#!/usr/bin/env bash
# Saves cut short, on the built trainer: closing the window while a slow save of the sheet runs stops
# the save, and the old file stays as it was with nothing beside it. A save killed mid-way leaves its
# hidden temporary file, which the next start removes from the home, where the save dialog opens; a
# temporary that a live writer holds, and every file not named as the trainer names its temporaries,
# stay.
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

# stop_trainer: ends the trainer, if it still runs, and its display.
stop_trainer() {
    kill "$APP_PID" "$XVFB_PID" 2>/dev/null || true
    wait "$APP_PID" "$XVFB_PID" 2>/dev/null || true
}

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
stop_trainer

# 2. The trainer killed during the save leaves its temporary file; the next start removes it, and only
# it: a look-alike that a live writer holds (here Python, with the lock a saving trainer takes), names
# that differ from the pattern, and a link and a folder that match it, stay.
start_trainer
save_until_debrief "killed"
left=$(temporary sheet.svg)
kill -KILL "$APP_PID"
stop_trainer
[ -f "$home/$left" ] || fail "killed: no temporary file was left to remove (the home: $(files))"
others=(.sheet.svg.AbC12~ .sheet.svg.AbC123 sheet.svg.AbC123~ .sheet.svg.AbC-23~ .sheet.svg-AbC123~ notes.txt~)
for name in "${others[@]}"; do
    printf 'not a temporary\n' >"$home/$name"
done
ln -s sheet.svg "$home/.link.AbC123~"
mkdir "$home/.folder.AbC123~"
printf 'being written\n' >"$home/.held.svg.AbC123~"
python3 -c '
import fcntl, os, struct, sys, time
fd = os.open(sys.argv[1], os.O_WRONLY)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0))
print("held", flush=True)
time.sleep(30)' "$home/.held.svg.AbC123~" >"$OUT/held.log" 2>&1 </dev/null &
HOLDER_PID=$!
for _ in $(seq 50); do
    grep -q held "$OUT/held.log" && break
    sleep 0.1
done
grep -q held "$OUT/held.log" || fail "the live writer's stand-in took no lock"
TRAINER_ARGS=()
start_trainer
for _ in $(seq 50); do
    [ -e "$home/$left" ] || break
    sleep 0.1
done
kill "$HOLDER_PID" 2>/dev/null || true
wait "$HOLDER_PID" 2>/dev/null || true
[ -e "$home/$left" ] && fail "killed: the next start left the dead save's $left"
expected=$(printf '%s\n' "${others[@]}" .link.AbC123~ .folder.AbC123~ .held.svg.AbC123~ sheet.svg | LC_ALL=C sort | tr '\n' ' ')
[ "$(files)" = "$expected" ] || fail "killed: the home holds $(files), not $expected"
[ "$(cat "$home/sheet.svg")" = "the old sheet" ] || fail "killed: sheet.svg was changed"
echo "killed: the next start removed $left, and only it"
