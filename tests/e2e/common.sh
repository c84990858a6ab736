#!/usr/bin/env bash
# Shared steps for the end-to-end tests: the built trainer on its own Xvfb display, driven with
# xdotool and read back from screenshots. Coordinates are the window's client coordinates.
set -Eeuo pipefail

BINARY=${1:?usage: $0 path/to/lovremina output-dir}
OUT=${2:?usage: $0 path/to/lovremina output-dir}
mkdir -p "$OUT"
[ -v TRAINER_ENV ] || TRAINER_ENV=()
# A state folder of the test's own: the trainer keeps its recovery files there, and a trainer another
# test killed must not offer its exercise back here.
export XDG_STATE_HOME="$OUT/state"
rm -rf "$XDG_STATE_HOME"
mkdir -p "$XDG_STATE_HOME"
RECOVERY_DIR="$XDG_STATE_HOME/lovremina/recovery"
[ -v TRAINER_ARGS ] || TRAINER_ARGS=()
[ -v TRAINER_PREFIX ] || TRAINER_PREFIX=()

# fail WHY: ends the test, with what was on the screen then: the titles of the visible windows, a
# picture of the screen and the end of the trainer's output.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
        local id name
        for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null || true); do
            name=$(xdotool getwindowname "$id" 2>/dev/null || true)
            echo "  a visible window: $name" >&2
        done
        import -window root "$OUT/failed.png" 2>/dev/null && echo "  the screen: $OUT/failed.png" >&2
    fi
    if [ -s "$OUT/trainer.log" ]; then
        echo "  the trainer's output ends:" >&2
        tail -n 20 "$OUT/trainer.log" | sed 's/^/    /' >&2
    fi
    exit 1
}
# A command that fails ends the test (set -e); this says which, rather than ending without a word.
# Within a $(...) it only ends that: the line that ran it is told. A test may source this file in a
# subshell of its own, which is then the level told.
E2E_LEVEL=$BASH_SUBSHELL
trap 'status=$?; if [ "$BASH_SUBSHELL" = "$E2E_LEVEL" ]; then fail "line $LINENO: $BASH_COMMAND (status $status)"; fi; exit "$status"' ERR

start_trainer() {
    local attempt display
    # A display number drawn from a wide range rather than the lowest free one: a server that is still
    # ending removes its socket on the way out, and a new server that took the same number at that
    # moment would lose its socket with it. -noreset: by default the server starts over whenever its
    # last client leaves, and a client that connects meanwhile is refused, as the trainer was after
    # the check below.
    for attempt in 1 2 3 4 5; do
        display=$((100 + RANDOM % 800))
        Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset 2>/dev/null &
        XVFB_PID=$!
        for _ in $(seq 100); do
            [ -S "/tmp/.X11-unix/X$display" ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break # the number was taken
            sleep 0.05
        done
        export DISPLAY=":$display"
        if kill -0 "$XVFB_PID" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; then
            break
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        [ "$attempt" -lt 5 ] || fail "Xvfb did not start"
    done
    # A Russian layout beside the US one, so that xdotool finds every Cyrillic character in the
    # server's map and types it by switching the group (see type_text).
    setxkbmap -layout us,ru || fail "setxkbmap could not add the Russian layout"
    # TRAINER_ENV: more of the desktop's environment, such as its platform theme; TRAINER_ARGS: the
    # trainer's arguments; TRAINER_PREFIX: a command that runs it, such as one that sets a limit.
    "${TRAINER_PREFIX[@]}" env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "${TRAINER_ENV[@]}" "$BINARY" "${TRAINER_ARGS[@]}" >"$OUT/trainer.log" 2>&1 &
    APP_PID=$!
    # The server is waited for: one that is still ending when the next test's starts can take away the
    # socket the new one has just made under the same display number.
    trap 'kill $APP_PID $XVFB_PID 2>/dev/null || true; wait $APP_PID $XVFB_PID 2>/dev/null || true' EXIT
    WINDOW=""
    for _ in $(seq 200); do
        WINDOW=$(xdotool search --name '^Ловремина$' 2>/dev/null | head -n1 || true)
        [ -n "$WINDOW" ] && break
        sleep 0.05
    done
    [ -n "$WINDOW" ] || fail "no window titled Ловремина"
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    WIN_X=$X
    WIN_Y=$Y
    WIN_W=$WIDTH
    WIN_H=$HEIGHT
    sleep 0.5
}

# shot NAME: the window's client area as a PNG.
shot() {
    import -window root -crop "${WIN_W}x${WIN_H}+${WIN_X}+${WIN_Y}" +repage "$OUT/$1.png"
}

# pixel NAME X Y: the colour at a client point as rrggbb.
pixel() {
    convert "$OUT/$1.png" -format '%[hex:p{'"$2"','"$3"'}]' info: | cut -c1-6 | tr 'A-F' 'a-f'
}

# dark_count NAME X Y W H: how many pixels of a box are dark (text, outlines, strokes).
dark_count() {
    convert "$OUT/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -threshold 40% -negate \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

# move_pointer X Y: the pointer to a point of the screen. xdotool's --sync waits for the pointer to
# move, and when it already stands there it waits some 15 s for a motion that never comes.
move_pointer() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    if [ "$X,$Y" != "$1,$2" ]; then
        xdotool mousemove --sync "$1" "$2"
    fi
}

# wait_window TITLE: waits for a visible window whose title matches; prints its id. A loaded machine
# may take seconds to open a dialog the first time (the print dialog asks for the printers).
wait_window() {
    local found=""
    for _ in $(seq 300); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    [ -n "$found" ] || fail "no window titled $1"
    echo "$found"
}

# type_text TEXT: types TEXT into the focused field. Every character must be in the server's map
# (start_trainer adds the Russian layout): xdotool types one the map lacks by binding a spare key to it
# for the moment, and a trainer slowed by a loaded machine reads the map after the next character has
# taken that key over, and gets another character or none ("Иванова Мария" came out "Иванов я"; with
# no delay under load, a name of 46 letters came out as 16, as 2 and as none). A character of
# the map's second group carries its group in the key's own state, which no later key can change: the
# same name, typed with no delay under the same load, came out whole every time.
type_text() {
    xdotool type --delay 50 "$1"
}

click() {
    move_pointer $((WIN_X + $1)) $((WIN_Y + $2))
    xdotool click 1
}

# marker_top NAME: the client y of the marker's top outline in the marker's middle column, or -1.
marker_top() {
    local top
    top=$(convert "$OUT/$1.png" -crop "1x$((WIN_H - 115))+108+115" +repage -colorspace Gray -depth 8 gray:- |
        od -An -v -tu1 -w1 | awk '$1 < 100 { print NR - 1 + 115; exit }')
    echo "${top:--1}"
}

# Boxes, questions and the save dialog, for the tests that keep an exercise. A test that gives the
# trainer a home of its own names it in $home.

# A visible window titled TITLE other than the trainer's own: a question carries the window's title.
box() {
    local found=""
    for _ in $(seq 200); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$WINDOW" | head -n1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    if [ -z "$found" ]; then
        import -window root "$OUT/no-box.png" 2>/dev/null || true
        fail "$2: no box titled $1 opened (the screen: $OUT/no-box.png; the home: $(ls -A "${home:-$HOME}" | tr '\n' ' '))"
    fi
}

# answer TITLE KEYS WHAT: the box titled TITLE opens, takes KEYS and closes.
answer() {
    box "$1" "$3"
    sleep 0.3
    local keys
    read -ra keys <<<"$2"
    xdotool key "${keys[@]}"
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qvx "$WINDOW" || return 0
        sleep 0.1
    done
    import -window root "$OUT/stayed.png" 2>/dev/null || true
    fail "$3: the box titled $1 stayed open (the screen: $OUT/stayed.png)"
}

# There is no window manager to give the trainer's window the keyboard back once a box has closed.
focus_trainer() {
    xdotool windowfocus "$WINDOW"
    sleep 0.3
}

# A question's «Да»: the focus goes from «Нет», its default, to it, and the space bar presses it: keys
# that mean the same in either of the server's layouts.
YES="Tab space"

# save_as NAME: Ctrl+S, the trainee's name as offered, and NAME typed into Qt's save dialog.
save_as() {
    focus_trainer
    xdotool key ctrl+s
    wait_window '^Обучаемый$' >/dev/null
    sleep 0.3
    xdotool key Return
    wait_window 'Сохранить' >/dev/null
    sleep 0.5
    xdotool key ctrl+a
    type_text "$1"
    sleep 0.5
    xdotool key Return
}
