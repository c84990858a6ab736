#!/usr/bin/env bash
# Keeping the exercise on the built trainer: a right click on the chart opens the menu, and Ctrl+L
# opens the log, whose title counts its rows, while the vessel runs.
source "$(dirname "$0")/common.sh"
start_trainer

# differing NAME1 NAME2 X Y W H: how many pixels of a client box differ between two screenshots.
differing() {
    convert "$OUT/$1.png" -crop "${5}x${6}+${3}+${4}" +repage "$OUT/$1-box.png"
    convert "$OUT/$2.png" -crop "${5}x${6}+${3}+${4}" +repage "$OUT/$2-box.png"
    local status=0 count
    count=$(compare -metric AE "$OUT/$1-box.png" "$OUT/$2-box.png" null: 2>&1) || status=$?
    [ "$status" -le 1 ] || fail "compare failed: $count"
    echo "$count"
}

# The menu opens at the pointer, below and right of it, over the chart.
shot before
move_pointer $((WIN_X + 300)) $((WIN_Y + 250))
xdotool click 3
sleep 0.5
shot menu
changed=$(differing before menu 300 250 150 80)
[ "$changed" -gt 500 ] || fail "no menu appeared under the pointer ($changed pixels changed)"
[ "$(dark_count menu 300 250 150 80)" -gt 50 ] || fail "the menu shows no texts"
xdotool key Escape
sleep 0.5
shot closed
[ "$(differing before closed 300 250 150 80)" -eq 0 ] || fail "the menu did not close"

# log_count: the number in the log window's title "Журнал — N записей", or -1 with no such window.
log_count() {
    local id name
    id=$(xdotool search --name '^Журнал — ' 2>/dev/null | head -n1 || true)
    [ -n "$id" ] || { echo -1; return; }
    name=$(xdotool getwindowname "$id")
    [[ "$name" =~ ^Журнал\ —\ ([0-9]+)\ запис ]] || fail "unexpected log title: $name"
    echo "${BASH_REMATCH[1]}"
}

[ "$(log_count)" -eq -1 ] || fail "a log window is open before it was asked for"
click 39 65  # "Ход" on
click 301 65 # "ОМС": fix 1 of line 1
xdotool key ctrl+l
first=-1
for _ in $(seq 100); do
    first=$(log_count)
    [ "$first" -ge 1 ] && break
    sleep 0.05
done
[ "$first" -ge 1 ] || fail "Ctrl+L opened no log with the fix in it"
# Soundings come while the vessel runs; the log's rows grow with them.
now=$first
for _ in $(seq 150); do
    sleep 0.1
    now=$(log_count)
    [ "$now" -gt "$first" ] && break
done
[ "$now" -gt "$first" ] || fail "the log stayed at $first rows while the vessel ran"
echo "keeping: ok (menu changed $changed pixels; log grew from $first to $now rows)"
