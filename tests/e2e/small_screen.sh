#!/usr/bin/env bash
# At 2× scaling on a 1024×768 screen (a laptop's or a projector's, 512×384 in the program's units),
# every secondary window opens on the screen, whole: the log, the overview, the plan dialog and the
# recovery offer. Each is read back as the X server holds it, a picture of each is kept in the output
# folder, and the button in the corner of the log, the plan dialog and the offer is pressed. That every
# control of every window can be reached is the in-process SmallScreenTest's part.
source "$(dirname "$0")/common.sh"
TRAINER_ENV=(QT_SCALE_FACTOR=2)
start_trainer
read -r SCREEN_W SCREEN_H < <(xdotool getdisplaygeometry)
[ "$SCREEN_W,$SCREEN_H" = "1024,768" ] || fail "the screen is ${SCREEN_W}x$SCREEN_H, not 1024x768"

# on_screen TITLE NAME: the visible window titled TITLE lies wholly on the screen; its picture is
# kept as NAME.png. Every window is looked at before the test fails, so that one run tells them all.
OFF_SCREEN=()
on_screen() {
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(wait_window "$1")
    sleep 0.5 # it may be resized once it has been laid out
    eval "$(xdotool getwindowgeometry --shell "$id")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$2.png" 2>/dev/null || true
    echo "$2: ${WIDTH}x$HEIGHT at $X,$Y"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$SCREEN_W" ] || [ $((Y + HEIGHT)) -gt "$SCREEN_H" ]; then
        OFF_SCREEN+=("$2 (${WIDTH}x$HEIGHT at $X,$Y)")
    fi
}

# press_corner ID: clicks where a window's last button stands, in its bottom right-hand corner
# (20 by 30 units in from it, at 2×), which only a button that is there takes.
press_corner() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    move_pointer $((X + WIDTH - 60)) $((Y + HEIGHT - 40))
    xdotool click 1
}

# gone TITLE WHAT: no visible window titled TITLE remains.
gone() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "$2"
}

# The focus starts on "Ход": Space sets the vessel going, so the windows have something to show.
xdotool windowfocus "$WINDOW"
sleep 0.3
xdotool key space
sleep 1.5

# Each window's last button is where it should be: the log's saves, the plan dialog's closes it.
focus_trainer
xdotool key ctrl+l
on_screen '^Журнал — ' log
press_corner "$(wait_window '^Журнал — ')"
# A slow start (under the sanitizers) may show the dialog before it has the focus: Escape goes to the
# dialog itself, again until it closes.
dialog=$(wait_window '^Сохранить журнал$')
for _ in $(seq 20); do
    xdotool search --onlyvisible --name '^Сохранить журнал$' >/dev/null 2>&1 || break
    xdotool windowfocus "$dialog" 2>/dev/null || true
    xdotool key --window "$dialog" Escape 2>/dev/null || true
    sleep 0.5
done
gone '^Сохранить журнал$' "the log's save dialog did not close"
focus_trainer
xdotool key ctrl+m
on_screen '^Обзор$' overview
focus_trainer
xdotool key ctrl+shift+o
on_screen '^План галсов$' plan
press_corner "$(wait_window '^План галсов$')"
gone '^План галсов$' "«Закрыть» did not close the plan dialog"

# The recovery offer: the trainer dies with its exercise, and the next start offers it back.
[ -n "$(find "$RECOVERY_DIR" -name '*.lovremina-journal' 2>/dev/null)" ] || fail "no recovery file to offer"
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$BINARY" >>"$OUT/trainer.log" 2>&1 &
APP_PID=$!
on_screen '^Восстановить упражнение$' recovery
press_corner "$(wait_window '^Восстановить упражнение$')"
gone '^Восстановить упражнение$' "«Отложить» did not close the recovery offer"
[ -n "$(find "$RECOVERY_DIR/kept" -name '*.lovremina-journal' 2>/dev/null)" ] ||
    fail "«Отложить» did not set the exercise aside"
[ "${#OFF_SCREEN[@]}" -eq 0 ] || fail "not on the ${SCREEN_W}x$SCREEN_H screen: ${OFF_SCREEN[*]}"
echo "small screen: ok"
