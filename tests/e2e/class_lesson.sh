#!/usr/bin/env bash
# A lesson on the built program: a real broker on 127.0.0.1, the instructor's station, and two trainers
# that join through "Подключиться к занятию…" with the address, the name and the password typed in. A
# fix taken on one trainer appears on the station's map: a new solid mark in that trainee's colour on
# its track, behind its vessel, read back from a screenshot of the station.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)
marks="$here/solid_marks.py"

# The broker, configured by the project's own script, at a free port, with its own users.
broker="$OUT/broker"
rm -rf "$broker"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$here/../../scripts/class-broker" --dir "$broker" --port "$port" --listen 127.0.0.1 --write-config
mosquitto_passwd -c -b "$broker/passwords" instructor instructor-secret
mosquitto_passwd -b "$broker/passwords" ivanov ivanov-secret
mosquitto_passwd -b "$broker/passwords" petrova petrova-secret
printf 'instructor-secret\n' >"$OUT/instructor.password"
mosquitto -c "$broker/mosquitto.conf" >"$OUT/broker.log" 2>&1 &
BROKER_PID=$!
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "the broker does not listen on $port"
url="mqtt://127.0.0.1:$port/hydro"

# The first trainer on a display of its own; the second, and the station, on the same display.
start_trainer
FIRST=$WINDOW
XDG_STATE_HOME="$OUT/state-second" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$BINARY" >"$OUT/second.log" 2>&1 &
SECOND_PID=$!
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$BINARY" --instructor "$url" --password-file "$OUT/instructor.password" \
    >"$OUT/station.log" 2>&1 &
STATION_PID=$!
trap 'kill $APP_PID $SECOND_PID $STATION_PID $BROKER_PID $XVFB_PID 2>/dev/null || true; wait $APP_PID $SECOND_PID $STATION_PID $BROKER_PID $XVFB_PID 2>/dev/null || true' EXIT
SECOND=""
for _ in $(seq 200); do
    SECOND=$(xdotool search --name '^Ловремина$' 2>/dev/null | grep -vx "$FIRST" | head -n1 || true)
    [ -n "$SECOND" ] && break
    sleep 0.05
done
[ -n "$SECOND" ] || fail "the second trainer's window did not open"
STATION=$(wait_window '^Пост руководителя — занятие «hydro»$')

# join WINDOW NAME PASSWORD: Ctrl+J in the trainer, the three fields typed, Enter; the title says joined.
join() {
    xdotool windowfocus "$1"
    sleep 0.3
    xdotool key ctrl+j
    local dialog
    dialog=$(wait_window '^Подключиться к занятию$')
    xdotool windowfocus "$dialog"
    sleep 0.3
    type_text "$url"
    xdotool key Tab
    type_text "$2"
    xdotool key Tab
    type_text "$3"
    xdotool key Return
    for _ in $(seq 100); do
        [ "$(xdotool getwindowname "$1")" = "Ловремина — занятие «hydro»: подключено" ] && return 0
        sleep 0.1
    done
    fail "$2 did not join: the title is «$(xdotool getwindowname "$1")»"
}
join "$FIRST" ivanov ivanov-secret
join "$SECOND" petrova petrova-secret

# The station on top, whole on the screen; the trainers' colours are those of their places in the
# table, which lists the class by name.
xdotool windowmove "$STATION" 0 0
xdotool windowraise "$STATION"
sleep 0.5
station_shot() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$STATION")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$1.png"
}
IVANOV=1f77b4
PETROVA=d62728
# marks_of SHOT COLOUR: the solid marks of that colour, one "X Y" a line.
marks_of() { python3 "$marks" "$OUT/$1.png" "$2"; }

# Both joined: both vessels stand at the start, petrova's drawn over ivanov's.
for _ in $(seq 30); do
    station_shot "joined"
    [ "$(marks_of joined $PETROVA | wc -l)" -eq 1 ] && break
    sleep 0.5
done
[ "$(marks_of joined $PETROVA | wc -l)" -eq 1 ] || fail "petrova's vessel is not on the station's map (see $OUT/joined.png)"

# Ivanov goes ahead ("Ход" has the focus at the start) and takes a fix two ticks on ("ОМС" is next).
xdotool windowfocus "$FIRST"
sleep 0.3
xdotool key space
sleep 2.5
station_shot "before-fix"
[ "$(marks_of before-fix $IVANOV | wc -l)" -le 1 ] || fail "ivanov has other marks than its vessel before a fix (see $OUT/before-fix.png)"
xdotool key Tab Return
sleep 2

# The fix: a second mark in ivanov's colour, on the straight track up the chart behind the vessel,
# and the vessel farther on.
found=""
for _ in $(seq 30); do
    station_shot "after-fix"
    if [ "$(marks_of after-fix $IVANOV | wc -l)" -eq 2 ]; then
        found=yes
        break
    fi
    sleep 0.5
done
[ -n "$found" ] || fail "no fix mark in ivanov's colour on the station's map (see $OUT/after-fix.png)"
read -r start_x start_y < <(marks_of after-fix $PETROVA)
mapfile -t ivanov < <(marks_of after-fix $IVANOV | sort -k2 -n)
read -r vessel_x vessel_y <<<"${ivanov[0]}"
read -r fix_x fix_y <<<"${ivanov[1]}"
for x in "$vessel_x" "$fix_x"; do
    if [ $((x - start_x)) -gt 3 ] || [ $((start_x - x)) -gt 3 ]; then
        fail "ivanov's marks are not on its track straight up from the start (x $x, the start $start_x)"
    fi
done
if [ "$vessel_y" -ge "$fix_y" ] || [ "$fix_y" -ge "$((start_y - 6))" ]; then
    fail "the fix is not between the start and the vessel (start y $start_y, fix y $fix_y, vessel y $vessel_y)"
fi
echo "class lesson: ok (the fix at ($fix_x, $fix_y) of the station's map, between the start ($start_x, $start_y) and the vessel at ($vessel_x, $vessel_y))"
