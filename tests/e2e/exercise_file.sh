#!/usr/bin/env bash
# An exercise kept in a file: run one, save it with Ctrl+Shift+S through the real file dialog, start a
# new trainer with the file as its argument, and the window shows exactly what it showed when saved,
# pixel for pixel. Then a corrupted copy opened with Ctrl+O gives the error box and leaves the window
# as it was.
source "$(dirname "$0")/common.sh"
start_trainer

# same A B: A and B are the same pixel for pixel, all but the switch's box, where the keyboard focus
# shows in one and not the other; prints the differing pixels.
same() {
    local status=0 differ
    for name in "$1" "$2"; do
        convert "$OUT/$name.png" -fill black -draw 'rectangle 0,41 77,88' "$OUT/$name-masked.png"
    done
    differ=$(compare -metric AE "$OUT/$1-masked.png" "$OUT/$2-masked.png" "$OUT/$2-diff.png" 2>&1) || status=$?
    [ "$status" -le 1 ] || fail "compare failed: $differ"
    echo "$differ"
}

# The pointer away from every control, so that no hover shows in a screenshot.
rest_pointer() {
    move_pointer $((WIN_X + 480)) $((WIN_Y + 500))
    sleep 0.3
}

click 39 65  # "Ход" on
sleep 2.2
click 301 65 # "ОМС"
sleep 4.2
click 301 65 # "ОМС" again: the track, and soundings between
sleep 1.2
click 39 65  # stopped, so the window holds still
rest_pointer
shot saved

file="$OUT/run.lovremina"
rm -f "$file"
xdotool key ctrl+shift+s
dialog=$(wait_window '^Сохранить упражнение$')
sleep 0.5
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 20 "$file"
xdotool key Return
for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
[ -s "$file" ] || fail "no exercise file was saved"
python3 -m json.tool "$file" >/dev/null || fail "the exercise file is no JSON"
events=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["events"]))' "$file")
[ "$events" -gt 5 ] || fail "the exercise file holds $events events"

# A new trainer with the file.
kill "$APP_PID" "$XVFB_PID" 2>/dev/null || true
wait "$APP_PID" "$XVFB_PID" 2>/dev/null || true
TRAINER_ARGS=("$file")
start_trainer
rest_pointer
shot reopened
differ=$(same saved reopened)
[ "$differ" = 0 ] || fail "the reopened window differs from the saved one in $differ pixels (reopened-diff.png)"

# A corrupted copy: the box names it, and the window stays as it was.
bad="$OUT/bad.lovremina"
click 480 500 # the window takes the keys: a click on the sheet, which does nothing else
head -c "$(($(stat -c %s "$file") / 2))" "$file" >"$bad"
xdotool key ctrl+o
dialog=$(wait_window '^Открыть упражнение$')
sleep 0.5
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 20 "$bad"
xdotool key Return
wait_window "^Error$" >/dev/null
sleep 0.3
xdotool key Return # the box has the focus; its OK closes it
sleep 0.5
rest_pointer
shot after-bad
kill -0 "$APP_PID" 2>/dev/null || fail "the trainer ended after the bad file"
[ -z "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true)" ] || fail "the error box stayed open"
differ=$(same reopened after-bad)
[ "$differ" = 0 ] || fail "the bad file changed the window in $differ pixels (after-bad-diff.png)"
# The good file opened with Ctrl+O into the same window, which goes back to what the file holds, the
# same to the pixel. First a change the exercise keeps no event of yet: the speed box, one step down.
click 128 65
xdotool key Down
sleep 0.3
rest_pointer
shot changed
[ "$(same reopened changed)" != 0 ] || fail "the speed box did not change"
click 480 500
xdotool key ctrl+o
dialog=$(wait_window '^Открыть упражнение$')
sleep 0.5
xdotool key --window "$dialog" ctrl+a
xdotool type --delay 20 "$file"
xdotool key Return
gone=""
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Открыть упражнение$' >/dev/null 2>&1 || { gone=1; break; }
    sleep 0.1
done
[ -n "$gone" ] || fail "the open dialog did not close"
next=$(xdotool search --onlyvisible --name '^Ловремина$' 2>/dev/null || true)
[ "$next" = "$WINDOW" ] || fail "after opening, the windows shown are: $next, not the one window $WINDOW"
eval "$(xdotool getwindowgeometry --shell "$next")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "$WIN_X,$WIN_Y,$WIN_W,$WIN_H" ] ||
    fail "the window moved to $X,$Y ${WIDTH}x$HEIGHT from $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
sleep 0.5
rest_pointer
shot opened
differ=$(same reopened opened)
[ "$differ" = 0 ] || fail "the window opened with Ctrl+O differs in $differ pixels (opened-diff.png)"
# The corrupted copy named on the command line: the box names the problem over a fresh window.
kill "$APP_PID" "$XVFB_PID" 2>/dev/null || true
wait "$APP_PID" "$XVFB_PID" 2>/dev/null || true
TRAINER_ARGS=("$bad")
start_trainer
wait_window "^Error$" >/dev/null
xdotool key Return
sleep 0.5
[ -z "$(xdotool search --onlyvisible --name '^Error$' 2>/dev/null || true)" ] || fail "the error box stayed open"
kill -0 "$APP_PID" 2>/dev/null || fail "the trainer ended after a bad file on its command line"
rest_pointer
shot fresh
marks=$(convert "$OUT/fresh.png" -crop "400x415+122+115" +repage -colorspace Gray -threshold 50% -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$marks" -lt 5 ] || fail "a window started with a bad file shows something on the chart ($marks dark pixels)"
echo "exercise file: ok ($events events, reopened pixel for pixel from the command line and with Ctrl+O, a corrupted copy refused, also on the command line)"
