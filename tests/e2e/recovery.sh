#!/usr/bin/env bash
# Nothing is lost when the trainer dies. Rounds of a scripted exercise, each ended by kill -9 at a random
# moment (while it ticks, just after a fix, with a save dialog open) and one by SIGTERM as a logout
# sends it; after each, the next start offers the exercise back, and restoring gives every event of the
# file the dead trainer left, in order and bit for bit (the new trainer's own file, which it writes
# from the restored exercise, begins with exactly those lines), with every fix the dead one had made
# durable. A cut file and a damaged one get their rows at the end, and a normal quit leaves no file.
# Usage: recovery.sh path/to/lovremina output-dir path/to/wm_delete_window
source "$(dirname "$0")/common.sh"
CLOSE=${3:?usage: $0 path/to/lovremina output-dir path/to/wm_delete_window}
ROUNDS=${LOVREMINA_KILL_ROUNDS:-50}
SEED=${LOVREMINA_KILL_SEED:-$(date +%s)}
RANDOM=$SEED
echo "recovery: seed $SEED, $ROUNDS rounds"

# The events of a recovery file: its whole lines after the header, the marks of a save left out.
events_of() {
    awk 'NR > 1' "$1" | { grep -v '^\["saved",' || true; }
}
# A file's whole lines only: a line the kill cut short has no end.
whole_lines() {
    local copy="$OUT/whole.copy"
    cat "$1" >"$copy"
    if [ -n "$(tail -c 1 "$copy")" ]; then
        head -n -1 "$copy"
    else
        cat "$copy"
    fi
}
journal_files() {
    find "$RECOVERY_DIR" -maxdepth 1 -name '*.lovremina-journal' 2>/dev/null || true
}
count_fixes() {
    { grep -c '^\["fix",' || true; }
}

# The trainer again, on the same display.
launch() {
    env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$BINARY" >>"$OUT/trainer.log" 2>&1 &
    APP_PID=$!
    WINDOW=""
    for _ in $(seq 200); do
        WINDOW=$(xdotool search --onlyvisible --name '^Ловремина$' 2>/dev/null | head -n1 || true)
        [ -n "$WINDOW" ] && break
        sleep 0.05
    done
    [ -n "$WINDOW" ] || fail "no window titled Ловремина"
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    WIN_X=$X
    WIN_Y=$Y
}

# Waits until the one recovery file holds at least $1 events and has no file but itself beside it;
# prints its path.
wait_file_with() {
    local file=""
    for _ in $(seq 150); do
        mapfile -t files < <(journal_files)
        if [ "${#files[@]}" -eq 1 ] && [ "$(whole_lines "${files[0]}" | events_of /dev/stdin | wc -l)" -ge "$1" ]; then
            file=${files[0]}
            break
        fi
        sleep 0.1
    done
    [ -n "$file" ] || fail "no single recovery file with $1 events: $(journal_files | tr '\n' ' ')"
    echo "$file"
}

# Waits for the offer and presses its "Восстановить". The offer does not take the focus from the
# trainer, so it is clicked.
click_restore() {
    local offer X Y WIDTH HEIGHT SCREEN WINDOW
    offer=$(wait_window '^Восстановить упражнение$')
    eval "$(xdotool getwindowgeometry --shell "$offer")"
    move_pointer $((X + WIDTH - 150)) $((Y + HEIGHT - 22))
    xdotool click 1
}

# The window's focus in the main window, for its keys: a click on the chart's empty part.
focus_main() {
    click 480 400
}

start_trainer
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
rm -rf "$RECOVERY_DIR"

previous="$OUT/previous.events" # the events the last killed trainer left, whole lines only
: >"$previous"
acked_fixes=0 # fixes that were durable before the kill
restored=0
for round in $(seq "$ROUNDS"); do
    launch
    if [ -s "$previous" ]; then
        click_restore
        expected=$(wc -l <"$previous")
        file=$(wait_file_with "$expected")
        got="$OUT/restored.events"
        whole_lines "$file" | events_of /dev/stdin | head -n "$expected" >"$got"
        cmp -s "$previous" "$got" || {
            diff "$previous" "$got" | head -n 5 >&2
            fail "round $round: the restored exercise is not the killed one's $expected events"
        }
        fixes=$(count_fixes <"$got")
        [ "$fixes" -ge "$acked_fixes" ] || fail "round $round: $fixes fixes restored, $acked_fixes were made durable"
        restored=$((restored + 1))
        xdotool search --onlyvisible --name '^Восстановить упражнение$' >/dev/null 2>&1 &&
            fail "round $round: the offer stays after restoring"
    else
        sleep 0.3
        xdotool search --onlyvisible --name '^Восстановить упражнение$' >/dev/null 2>&1 &&
            fail "round $round: an offer with nothing to restore"
    fi

    # The switch is off after a start or a restore: on it goes, then fixes and turns at random.
    click 39 65
    sleep 0.2
    for _ in $(seq $((1 + RANDOM % 3))); do
        case $((RANDOM % 3)) in
        0)
            before=$(journal_files | head -n1)
            before_fixes=0
            [ -n "$before" ] && before_fixes=$(whole_lines "$before" | count_fixes)
            click 301 65
            # The fix is durable once it is in the file: the trainer syncs it before it returns.
            for _ in $(seq 50); do
                now=$(journal_files | head -n1)
                [ -n "$now" ] && [ "$(whole_lines "$now" | count_fixes)" -gt "$before_fixes" ] && break
                sleep 0.05
            done
            now=$(journal_files | head -n1)
            acked_fixes=$(whole_lines "$now" | count_fixes)
            [ "$acked_fixes" -gt "$before_fixes" ] || fail "round $round: a fix did not reach the recovery file"
            ;;
        1)
            focus_main
            xdotool key --delay 30 ctrl+Right ctrl+Right ctrl+shift+Right
            ;;
        2) sleep 0.$((RANDOM % 10)) ;;
        esac
    done
    # Now and then the end comes with a save dialog open.
    case $((round % 7)) in
    3) focus_main && xdotool key ctrl+shift+s && wait_window 'Сохранить упражнение' >/dev/null ;;
    5) focus_main && xdotool key ctrl+s && sleep 0.5 ;;
    esac
    sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
    file=$(journal_files | head -n1)
    [ -n "$file" ] || fail "round $round: no recovery file while the exercise runs"
    if [ "$round" -eq "$ROUNDS" ]; then
        # As at a logout: SIGTERM makes the file durable and the next start offers it back.
        kill -TERM "$APP_PID"
        status=0
        wait "$APP_PID" 2>/dev/null || status=$?
        [ "$status" -eq 143 ] || fail "SIGTERM: exit status $status, not 143"
    else
        kill -9 "$APP_PID"
        wait "$APP_PID" 2>/dev/null || true
    fi
    whole_lines "$file" | events_of /dev/stdin >"$previous"
done
echo "recovery: $restored restores after $((ROUNDS - 1)) kills and a SIGTERM"

# The SIGTERM's exercise comes back too; then a normal quit leaves no file.
launch
click_restore
file=$(wait_file_with "$(wc -l <"$previous")")
whole_lines "$file" | events_of /dev/stdin | head -n "$(wc -l <"$previous")" | cmp -s - "$previous" ||
    fail "the exercise ended by SIGTERM did not come back whole"
"$CLOSE" "$WINDOW" || fail "could not send WM_DELETE_WINDOW"
wait "$APP_PID" 2>/dev/null || true
[ -z "$(journal_files)" ] || fail "a normal quit left a recovery file: $(journal_files)"

# A file cut in the middle of an event gives every whole event before the cut.
mkdir -p "$RECOVERY_DIR"
cut="$RECOVERY_DIR/1-cut.lovremina-journal"
{
    echo '{"format":"lovremina-recovery","version":1,"program":"lovremina","started":"2026-12-17T10:00:00Z"}'
    echo '["switch",true,-90]'
    echo '["tick",10]'
    echo '["fix","1",5]'
    printf '["tick",1'
} >"$cut"
launch
click_restore
file=$(wait_file_with 3)
[ "$(whole_lines "$file" | events_of /dev/stdin)" = "$(printf '["switch",true,-90]\n["tick",10]\n["fix","1",5]')" ] ||
    fail "a cut file did not give its three whole events"
[ ! -e "$cut" ] || fail "the cut file stays after it was restored"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
rm -f "$RECOVERY_DIR"/*.lovremina-journal

# A restored exercise goes on sounding the bed its header names: on a flat bed 3 m deep, every depth
# laid after the restore is 3 (a random digit would be 3 five times running once in 10^5), and the new
# trainer's file names the same bed.
bed='{"kind": "synthetic", "seed": 7, "base": 3, "slope": [0, 0], "shoals": [], "channel": {"through": [0, 0], "course": 0, "depth": 0, "width": 1}}'
{
    echo '{"format":"lovremina-recovery","version":1,"program":"lovremina","started":"2026-12-17T10:00:00Z","seabed":'"$bed"'}'
    echo '["switch",true,-90]'
    echo '["switch",false,-90]'
} >"$RECOVERY_DIR/3-bed.lovremina-journal"
launch
click_restore
file=$(wait_file_with 2)
click 39 65
for _ in 1 2 3; do
    sleep 1.5
    click 301 65
done
depths() { whole_lines "$file" | events_of /dev/stdin | awk 'NR > 2' | { grep -E '^\["(tick|fix)",' || true; } | { grep -oE ',[0-9]\]$' || true; } | tr -d ',]'; }
for _ in $(seq 100); do
    [ "$(depths | wc -l)" -ge 5 ] && break
    sleep 0.1
done
[ "$(depths | wc -l)" -ge 5 ] || fail "the restored exercise laid $(depths | wc -l) depths, not 5 or more"
[ -z "$(depths | grep -v '^3$')" ] || fail "depths off the restored flat bed: $(depths | tr '\n' ' ')"
head -n1 "$file" | grep -qF '"seabed":'"$bed" || fail "the restored exercise's file does not name its bed: $(head -n1 "$file")"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
rm -f "$RECOVERY_DIR"/*.lovremina-journal

# A damaged file gets a box and is set aside, never deleted.
damaged="$RECOVERY_DIR/2-damaged.lovremina-journal"
{
    echo '{"format":"lovremina-recovery","version":1,"program":"lovremina","started":"2026-12-17T10:00:00Z"}'
    echo '["switch",true,-90]'
    echo '["tick",99]'
    echo '["tick",10]'
} >"$damaged"
launch
box=$(wait_window '^Error$')
[ ! -e "$damaged" ] || fail "the damaged file stays where a start looks"
[ -s "$RECOVERY_DIR/kept/2-damaged.lovremina-journal" ] || fail "the damaged file was not kept aside"
xdotool search --onlyvisible --name '^Восстановить упражнение$' >/dev/null 2>&1 && fail "a damaged file was offered"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
[ -n "$box" ]
echo "recovery: ok"
