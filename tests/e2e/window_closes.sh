#!/usr/bin/env bash
# Closing the window as a window manager does ends the trainer with exit status 0, and, in the
# sanitizer build, with no report of a leak or of undefined behaviour on the way out.
# Usage: window_closes.sh path/to/lovremina output-dir path/to/wm_delete_window
source "$(dirname "$0")/common.sh"
CLOSE=${3:?usage: $0 path/to/lovremina output-dir path/to/wm_delete_window}
start_trainer

# Some work first, so that the exit has items, a running timer and a laid depth to tear down.
click 39 65            # "Ход" on
sleep 0.3
click 301 65           # "ОМС"
sleep 0.5

xprop -id "$WINDOW" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW || fail "the window does not take WM_DELETE_WINDOW"
"$CLOSE" "$WINDOW" || fail "could not send WM_DELETE_WINDOW"
for _ in $(seq 400); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$APP_PID" 2>/dev/null && fail "the trainer still runs 20 s after its window was closed"
status=0
wait "$APP_PID" || status=$?
if grep -E -q 'Sanitizer|runtime error' "$OUT/trainer.log"; then
    cat "$OUT/trainer.log" >&2
    fail "a sanitizer report on exit"
fi
[ "$status" -eq 0 ] || { cat "$OUT/trainer.log" >&2; fail "exit status $status"; }
# A normal quit leaves nothing for the next start to offer back, and no file of its own.
left=$(find "$XDG_STATE_HOME" -type f | head -n 5)
[ -z "$left" ] || fail "files left behind after a normal quit: $left"
echo "window closes: ok (exit status 0, no sanitizer report, no file left)"
